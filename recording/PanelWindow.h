#pragma once
// A panel (an ordinary top-level dialog window) that posts WindowWillCloseNotification, with
// itself as the object (through a WindowCloseWatch), whenever it closes: by its close control,
// by Escape, or by close().
// Controllers that must react to their window's closing subscribe to that notification and
// compare the object with their own window.
#include <QDialog>

namespace gw {

class PanelWindow : public QDialog {
  Q_OBJECT
 public:
  explicit PanelWindow(QWidget* parent = nullptr);

  // Escape and the window's close control go through close(), so they post the notification
  // like every other way of closing.
  void reject() override;

 protected:
  // Closes without going through QDialog's own handling, which would call reject() again.
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace gw
