#pragma once
// The wall's top-level window: a main window that tells its controller when it is moved,
// resized, miniaturised or closed.
#include <QMainWindow>

namespace gw {

class IWallWindowDelegate {
 public:
  virtual ~IWallWindowDelegate() = default;
  virtual void windowWillMove() = 0;
  virtual void windowWillMiniaturize() = 0;
  virtual void windowWillResize() = 0;
  virtual void windowDidResize() = 0;
  virtual void windowWillClose() = 0;
};

class CamViewWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit CamViewWindow(IWallWindowDelegate* delegate) : delegate_(delegate) {}

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  IWallWindowDelegate* delegate_;
};

}  // namespace gw
