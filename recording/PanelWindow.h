#pragma once
// A panel (an ordinary top-level dialog window) that emits windowWillClose (through a
// WindowCloseWatch) whenever it closes: by its close control, by Escape, or by close(). The
// controller that owns the panel connects to it.
#include <QDialog>

namespace gw {

class PanelWindow : public QDialog {
  Q_OBJECT
 public:
  explicit PanelWindow(QWidget* parent = nullptr);

  // Escape and the window's close control go through close(), so they are told like every
  // other way of closing.
  void reject() override;

 signals:
  void windowWillClose();

 protected:
  // Closes without going through QDialog's own handling, which would call reject() again.
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace gw
