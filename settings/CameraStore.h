#pragma once
// The stored cameras, one DataObject per slot (0 to 36), over the settings store's per-slot
// keys ("NameCam" + n and the others), whose names and text forms stay as they always were, so
// that settings written by earlier versions load unchanged. A record's password goes to and
// comes from the credential store (Common::getPasswordForCamIndex), never the preferences file.
//
// Main thread only; nothing here waits. A password the keyring has not answered for yet loads
// as Common::getPasswordForCamIndex gives it then, and saving that value back changes nothing.
#include "settings/DataObject.h"

#include <QList>
#include <QObject>

namespace gw {

// Tells, after each save, clear or move, which slots were written, so that holders of a copy of a
// slot's record (the camera list) can take the new one.
class CameraStoreEvents : public QObject {
  Q_OBJECT
 signals:
  void slotWritten(int slot);
  void cameraMoved(int from, int to);  // `from` cleared, its camera saved into `to`
};

class CameraStore {
 public:
  CameraStore() = delete;

  static constexpr int kFirstSlot = 0;
  static constexpr int kLastSlot = 36;
  static bool holdsSlot(int slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

  // The slot's fields as stored, its displayPosition the slot. A slot holds a camera when its
  // name is not empty; outside the store every field is empty.
  static DataObject load(int slot);
  // The cameras of slots kFirstSlot to lastSlot whose name is not empty, in slot order.
  static QList<DataObject> loadCameras(int lastSlot = kLastSlot);
  // Writes every field of `camera` into `slot` (its displayPosition is not consulted); a slot
  // outside the store is not written. An empty field leaves an absent key absent. A user name
  // and password written into a stream address are stored as the camera's user name and
  // password, the address without them.
  static void save(int slot, const DataObject& camera);
  // Forgets the slot: no key of it is left in the preferences, its password leaves the
  // credential store; other slots are not touched. A slot outside the store is left alone.
  static void clear(int slot);
  // Saves `camera` into `to` and clears `from` (unless they are the same slot).
  static void move(int from, int to, const DataObject& camera);

  // Tells of every save, clear and move.
  static CameraStoreEvents& events();

 private:
  static void write(int slot, const DataObject& given);
};

}  // namespace gw
