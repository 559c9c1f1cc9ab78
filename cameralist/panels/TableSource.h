#pragma once
// The table of every stored camera (slots 0 to 36) with the fields that add, change and delete
// one, and open its web page. Every change goes to the camera store at once, and what other
// windows store is listed here at once too.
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

#include <initializer_list>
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
  void deleteButtonPressed();  // asks first, naming the camera
  void configButtonPressed();

  // Table data source and delegate.
  int numberOfRowsInTableView() const { return int(camObjects_.size()); }
  QString objectValueForTableColumn(int row) const;
  void tableViewSelectionDidChange();

  // Loads camObjects from the store: every stored camera of slots 0 to 36, in slot order.
  void setCamObjects();
  // The checks Add and Save share; shows the alert of the first that fails, naming its field.
  bool fieldsFilledAndPasswordsMatch();
  bool isAlreadyExists() const;
  bool isLocationFree() const;
  void setFieldsEmpty();

  const QList<DataObject>& camObjects() const { return camObjects_; }
  QStringList cameraNames() const;  // the rows' names, in row order
  int selectedRow() const;

 private:
  void awakeFromNib();
  void reloadTable();
  int chosenPosition() const;
  // `camera` with what the fields say: name, host, port, user name, password, main and sub
  // stream addresses and the chosen position; its other fields as they were.
  DataObject withFields(DataObject camera) const;
  void deleteCamera(const DataObject& camera);
  // Another window wrote these slots: their rows take what is stored now.
  void takeStoredCameras(std::initializer_list<int> written);

  // The panel that shows the controls becomes their parent and may delete them first.
  QPointer<QWidget> view_;
  std::unique_ptr<Ui::TableSource> ui_;
  QList<DataObject> camObjects_;
  bool writing_ = false;  // the store's write events are this table's own
};

}  // namespace gw
