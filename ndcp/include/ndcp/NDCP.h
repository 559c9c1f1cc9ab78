// The discovery library's plain interface: twelve functions over one engine.
//
// Calling order: Initialize(); Discovery() on a worker thread, ended by DiscoveryStop() from
// another thread (a stop made after Initialize() but before Discovery() begins is kept, and
// that Discovery() returns at once); after Discovery has returned, GetKnownDeviceCount() and GetDeviceInfo(i);
// EmptyDeviceMap() ends the engine. Sessions: Initialize(), Connect(), Get/SetDeviceConf(),
// QuerySessionStatus(), CloseSession(); GetNDCPError() after a failure.
//
// While no engine exists (before the first Initialize() or after EmptyDeviceMap()) the calls
// touch nothing and answer as an engine with no transport, no devices and no sessions would:
// Discovery -10, DiscoveryStop 0, GetKnownDeviceCount 0, GetDeviceInfo -1, Connect 0,
// QuerySessionStatus / CloseSession / SetDeviceConf / GetDeviceConf -9, and GetNDCPError the
// code of the last such call (-10 for Connect), 0 when there was none.
#pragma once

#include "ndcp/NDCPClientProtocol.h"
#include "ndcp/NDCPTypes.h"

namespace gw::ndcp {

NDCPClientProtocol* Initialize();
int Discovery(unsigned short* ids, char* texts, int count);
int DiscoveryStop();
int GetKnownDeviceCount();
int GetDeviceInfo(int index, DEVICE_INFO* info);
void EmptyDeviceMap();
int Connect(MAC_ADDRESS* camera, const char* user, const char* password);
int QuerySessionStatus(unsigned short handle);
int CloseSession(unsigned short handle);
int SetDeviceConf(unsigned short handle, unsigned short* ids, int count, CONFIG* config);
int GetDeviceConf(unsigned short handle, unsigned short* ids, int count, CONFIG* config);
int GetNDCPError();

}  // namespace gw::ndcp
