#pragma once
// Child processes that never outlive the program, however it ends.
//
// bindToProgramLifetime(process) is called once for each child, before its start():
// - The child runs in a process group of its own, so a Ctrl+C in the terminal reaches the
//   program alone, and the program ends its children in order (a recorder that ended under it
//   would otherwise be rolled over into a new file).
// - Should the program end without ending the child (SIGKILL, a crash), the child gets exactly
//   one SIGTERM: ffmpeg then writes the rest of its file and ends. The kernel's parent-death
//   signal cannot do this on its own: it is sent again each time the child is handed from one
//   of the program's dying threads to the next, and ffmpeg aborts its output at the second
//   SIGTERM (the file is cut at its last 256 KiB block). So a small watchdog process is forked
//   by the child before its exec (it then runs /bin/sh with two built-in commands, so that it
//   holds no copy of the program's memory): it holds the read end of a pipe whose only writer is
//   the program, sends the child one SIGTERM when that pipe reports the program's end, and is
//   itself ended by its parent-death signal when the child ends (a repeated SIGKILL does no
//   harm).
// - Should the program end through exit() with the child still running (Qt's X11 platform calls
//   exit(1) when the connection to the X server breaks), an exit handler asks every bound child
//   to end and waits a few seconds for it, so the files are complete when the program is gone.
class QProcess;

namespace gw {

void bindToProgramLifetime(QProcess& process);
// The same, the child's standard input taken from `inputFd` (a pipe the program writes into).
void bindToProgramLifetime(QProcess& process, int inputFd);

// Asks every bound child still running to end (SIGTERM) and waits up to `graceMs` for all of
// them, reaping them itself. Returns how many were still running when asked. For the program's
// last moments only (it takes the children's end from Qt).
int endBoundChildren(int graceMs);

}  // namespace gw
