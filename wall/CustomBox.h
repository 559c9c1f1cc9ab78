#pragma once
// Small views used in window layouts: a box painted plain gray, and a content view that
// swallows key presses.
#include <QFrame>
#include <QWidget>

namespace gw {

class CustomBox : public QFrame {
  Q_OBJECT
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ContentViewSubclass : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {}
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace gw
