#pragma once
// The camera search controls of the camera manager panel: a search of the local network with
// the discovery library (15 seconds, or until the user cancels it), the table of cameras found,
// the detail fields (filled from a found camera, or typed by hand: a host with its HTTP and RTSP
// ports, or one stream address whose user name and password go to their own fields) and the
// button that asks for the camera to be added to the camera list (addCameraRequested).
//
// Threads: everything runs on the main thread except the search worker (worker_), which only
// calls Discovery() of the discovery library; the main thread builds the engine (Initialize)
// before it starts the worker. The main thread stops it with DiscoveryStop() (kept by the
// engine even if the worker has not begun Discovery yet) and reads the found cameras and ends
// the engine only after the worker has ended and been joined; it never waits for it while it
// still runs, so the event loop keeps going. Field written by the worker: workerDone_
// (atomic); every other field is the main thread's. An ONVIF search (WS-Discovery) runs beside
// it on a worker of its own (onvifWorker_), which alone touches onvifSearch_ until onvifDone_
// (atomic) is set; the main thread stops it at the same moment and reads its devices only after
// joining it.
#include "search/SearchCameraObject.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Ui {
class SearchCamera;
}

namespace gw {

class AttachedMessageWindow;
class DiscoveryStatusController;
class OnvifProfileChooser;
namespace onvif {
class WsDiscovery;
}

class SearchCamera : public QObject {
  Q_OBJECT
 public:
  SearchCamera();
  ~SearchCamera() override;

  // How long a search listens before its results are shown.
  static constexpr int kSearchMilliseconds = 15000;
  static const QString kDefaultUserName;  // "admin"

  // The controls, built on first use; the camera manager puts them into its panel.
  QWidget* view();
  const Ui::SearchCamera& ui();
  // The panel that holds the controls (its frame anchors the help bubbles).
  void setCameraConfigPanel(QWidget* panel) { cameraConfigPanel_ = panel; }

  // Actions.
  void btnSearchCameraPressed();
  void tableViewSelectionDidChange();
  void btnAddCameraManual();
  void btnTransferInfoPressed();
  void btnAddPressed();
  void HelpButtonIpPort();
  void HelpButtonForSearchCamera();
  void HelpButtonUserName();
  void closeAttacheWindow();
  void tableViewSelected() {}

  // Table data source.
  int numberOfRowsInTableView() const { return int(camerasList_.size()); }
  QString objectValueForTableColumn(const QString& columnId, int row) const;
  static const QStringList& columnIdentifiers();

  // The end of a search, 15 seconds after it started, or at once when the user cancels it.
  void ShowDiscovery();
  // The progress window's Cancel, Escape or close control: the search ends now and lists what
  // it found so far. Nothing while no search runs.
  void cancelSearch();
  void setFieldsEmpty();

  // The picture name of a model: the table's entry, or "Unknown_Icon".
  QString imageNameForModel(const QString& model) const;

  bool isDiscoveryContinue() const { return isDiscoveryContinue_; }
  // True from the press of the search button until its results are in the table.
  bool isSearching() const { return isDiscoveryContinue_ || worker_.joinable() || onvifWorker_.joinable(); }
  const QList<SearchCameraObject>& camerasList() const { return camerasList_; }
  const SearchCameraObject& camInfoObj() const { return camInfoObj_; }
  DiscoveryStatusController* cameraDiscoveryStatusController() const { return status_.get(); }
  AttachedMessageWindow* attachedWindowMessage() const { return attachedWindowMessage_; }
  // The ONVIF profile chooser of the detail fields (shown for cameras that answered ONVIF).
  OnvifProfileChooser* onvifChooser() { view(); return onvifChooser_; }

 signals:
  // The table has been filled with the results of a search.
  void searchFinished();
  // The add button, with every field filled in: the camera to add to the camera list.
  void addCameraRequested(const gw::DataObject& camera);

 private:
  void awakeFromNib();
  void getDiscoveredValue();  // the worker's body
  void loadSearchCameras();
  void workerEnded();
  void finishLoading();
  void reloadTable();
  void showFoundCameraMode();
  void showManualMode();
  void showFoundCamera(const DataObject& camera);
  // A user name and password written into a stream address in the host field go to their
  // fields; the field keeps the address without them.
  void takeCredentialsOutOfAddress();
  QLineEdit* refusedField(QString& why) const;
  int selectedRow() const;
  void showHelp(const QString& title, const QString& text, QWidget* control, int yOffset);
  // ONVIF beside NDCP (SearchCameraOnvif.cpp).
  void buildOnvifChooser();
  void startOnvifSearch();
  void stopOnvifSearch();
  void joinOnvifSearch();
  bool mergeOnvifDevices();  // true when the ONVIF search had to leave devices out
  void readOnvifProfiles();
  void showOnvifProfile();
  bool applyOnvifChoice(DataObject& camera);

  // The panel that shows the controls becomes their parent and may delete them first.
  QPointer<QWidget> view_;
  std::unique_ptr<Ui::SearchCamera> ui_;
  std::unique_ptr<DiscoveryStatusController> status_;
  QPointer<QWidget> cameraConfigPanel_;
  AttachedMessageWindow* attachedWindowMessage_ = nullptr;
  QList<SearchCameraObject> camerasList_;
  SearchCameraObject camInfoObj_;
  QMap<QString, QString> listOfCamAndItsImage_;
  bool isDiscoveryContinue_ = false;

  std::thread worker_;
  std::atomic<bool> workerDone_{false};
  bool loadPending_ = false;  // the search has ended; results wait for the worker
  QTimer searchTimer_;       // ends the search after kSearchMilliseconds

  std::unique_ptr<onvif::WsDiscovery> onvifSearch_;
  std::thread onvifWorker_;
  std::atomic<bool> onvifDone_{true};
  OnvifProfileChooser* onvifChooser_ = nullptr;  // in the detail fields, owned by view_
};

}  // namespace gw
