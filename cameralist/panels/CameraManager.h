#pragma once
// The camera manager panel: the camera search on one page, the table of stored cameras on the
// other. The camera list shows it as a sheet over its window. Built on first use and kept;
// hidden and shown, never rebuilt. Main thread only.
#include "settings/DataObject.h"

#include <QObject>
#include <QDialog>
#include <QPointer>

#include <memory>

class QWidget;

namespace Ui {
class CameraManagerController;
}

namespace gw {

class SearchCamera;
class TableSource;

class CameraManager : public QObject {
  Q_OBJECT
 public:
  CameraManager();
  ~CameraManager() override;

  // Shows the panel as an ordinary window, in front and with the keyboard focus.
  void doShowWindow();
  // Shows the panel as a sheet over `window` (window-modal: the window below waits for it).
  void beginSheet(QWidget* window);
  // Ends any sheet, hides the panel.
  void closeWin();

  QDialog* ConfigPanel();
  bool isWindowLoaded() const { return panel_ != nullptr; }

  SearchCamera& searchCamera() { return *searchCamera_; }
  TableSource& tableSource() { return *tableSource_; }
  const Ui::CameraManagerController& ui();

 signals:
  // The search page's add button: the camera list should list this camera.
  void addCameraRequested(const gw::DataObject& camera);

 private:
  void loadWindow();

  // Owned here, but a sheet's panel is a child of the window below it, which may delete it
  // first: hence a guarded pointer.
  QPointer<QDialog> panel_;
  std::unique_ptr<Ui::CameraManagerController> ui_;
  std::unique_ptr<SearchCamera> searchCamera_;
  std::unique_ptr<TableSource> tableSource_;
  bool closing_ = false;
};

}  // namespace gw
