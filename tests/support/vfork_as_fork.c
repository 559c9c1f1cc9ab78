// Preloaded into the ThreadSanitizer test runs (see tests/CMakeLists.txt): turns a vfork-style
// clone (CLONE_VM | CLONE_VFORK) into a fork-style one, the child getting its own copy of memory.
//
// Why: Qt starts every QProcess with clone(CLONE_VM | CLONE_VFORK). ThreadSanitizer's clone
// interceptor treats any clone as a fork and runs its after-fork code for the child, but with
// CLONE_VM that child shares the parent's memory and thread pointer, so it rewrites the state
// of the parent's calling thread: from the first QProcess on, ThreadSanitizer stops seeing that
// thread's mutex operations and reports races on fields that the mutex does guard (the frame
// slot, the test clock). Without CLONE_VM the interceptor's fork handling is right. The child
// only execs (Qt reports a failed exec through a pipe, not through shared memory), so a copy of
// memory changes nothing for it. Not built into the program; only the sanitizer runs load it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*CloneFunction)(int (*)(void*), void*, int, void*, ...);

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  va_list more;
  va_start(more, arg);
  pid_t* parentTid = va_arg(more, pid_t*);
  void* tls = va_arg(more, void*);
  pid_t* childTid = va_arg(more, pid_t*);
  va_end(more);
  // The next clone is ThreadSanitizer's interceptor, which calls the C library's.
  static CloneFunction next;
  if (!next) next = (CloneFunction)dlsym(RTLD_NEXT, "clone");
  if ((flags & CLONE_VM) && (flags & CLONE_VFORK)) flags &= ~CLONE_VM;
  return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
