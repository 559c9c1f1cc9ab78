#pragma once
// The desktop's D-Bus session bus, through which the keyring is reached.
//
// With no session bus configured, libdbus and GLib "auto-launch" one the first time anything in
// the process asks for it (the keyring library, Qt's accessibility bridge, the desktop theme):
// dbus-launch starts a bus, the bus starts a keyring daemon and an unlock prompter, they outlive
// the program, and the first keyring request waits for the prompter. So without a bus the
// program does not go looking for one.
namespace gw {

// True when a session bus is configured: DBUS_SESSION_BUS_ADDRESS is set, or the per-user bus
// socket $XDG_RUNTIME_DIR/bus exists. Decided once, at the first call, from the environment the
// program was started with.
bool sessionBusAvailable();

// Without a session bus, points DBUS_SESSION_BUS_ADDRESS at an address that cannot connect, so
// that no library in the process starts a bus of its own. Call in main() before the
// application object exists (and before any thread is started).
void preventSessionBusAutolaunch();

}  // namespace gw
