#pragma once
// The view behind a camera tile: draws the white selection frame or the red recording frame
// in the strip between its edge and the camera view.
#include <QWidget>

namespace gw {

class ICameraHolderDelegate;

class CameraPlaceholderView : public QWidget {
  Q_OBJECT
 public:
  explicit CameraPlaceholderView(QWidget* parent = nullptr);
  ICameraHolderDelegate* delegate() const { return delegate_; }
  void setDelegate(ICameraHolderDelegate* d) { delegate_ = d; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ICameraHolderDelegate* delegate_ = nullptr;
};

}  // namespace gw
