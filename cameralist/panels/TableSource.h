#pragma once
// The table of every stored camera (slots 0 to 36) with the fields that add, change and delete
// one, and open its web page. Every change goes to the settings store at once. It is also the
// loader and writer of camera slots the camera list uses (scratch instances, no window).
//
// Row i of the table is the camera camObjects()[i]: the link from a row to its record is its
// place in the list, not its name, so Save and Delete reach the selected camera even when two
// stored cameras share a name. Main thread only.
#include "settings/DataObject.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>

#include <memory>


namespace Ui {
class TableSource;
}

namespace gw {

class TableSource : public QObject {
  Q_OBJECT
 public:
  TableSource();
  ~TableSource() override;

  // The controls (built and loaded on first use).
  QWidget* view();
  const Ui::TableSource& ui();

  // Actions.
  void addButtonPressed();
  void saveButtonPressed();
  void deleteButtonPressed();
  void configButtonPressed();

  // Table data source and delegate.
  int numberOfRowsInTableView() const { return int(cameraNames_.size()); }
  QString objectValueForTableColumn(int row) const;
  void tableViewSelectionDidChange();

  // The settings store.
  static void saveSettings(const QString& name, const QString& host, const QString& port, const QString& userName,
                           const QString& password, int index);
  static void saveSettingsEx(const QString& name, const QString& host, const QString& port, const QString& locName,
                             const QString& modelName, const QString& macAddressName, const QString& camImageName,
                             const QString& userName, const QString& password, int index);
  void setCamObjects();
  void setCamObjectsEx();
  void setCamLists();
  void addDataObject(const QString& name, const QString& host, const QString& port, const QString& userName,
                     const QString& password, int location);
  void addDataObjectEx(const QString& name, const QString& host, const QString& port, const QString& locName,
                       const QString& modelName, const QString& macAddressName, const QString& camImageName,
                       const QString& userName, const QString& password, int location);
  bool checkEmptyFields() const;
  bool fieldsFilledAndPasswordsMatch();  // shows the alert of the first check that fails
  bool isAlreadyExists() const;
  bool isLocationFree() const;
  void setFieldsEmpty();
  void updateCamObject();

  const QList<DataObject>& camObjects() const { return camObjects_; }
  const QStringList& cameraNames() const { return cameraNames_; }
  int selectedRow() const;

 private:
  void awakeFromNib();
  void reloadTable();
  int chosenPosition() const;
  static void emptySlot(int index);
  void saveStreamAddress(int index);
  static bool inStoredRange(int index) { return index >= 0 && index <= 36; }

  // The panel that shows the controls becomes their parent and may delete them first.
  QPointer<QWidget> view_;
  std::unique_ptr<Ui::TableSource> ui_;
  QStringList cameraNames_;
  QList<DataObject> camObjects_;
  bool cameraNamesMade_ = false;
};

}  // namespace gw
