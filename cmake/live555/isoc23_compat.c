/* The LIVE555 libraries that scripts/install-live555 unpacks come from a newer Debian whose C
 * library turns strtol and sscanf calls into the C23 entry points below. This machine's C
 * library predates them; the installer drops that version requirement, and these definitions,
 * linked into every program that uses LIVE555, stand in. The C23 forms differ only in
 * accepting binary ("0b") numbers, which LIVE555 never parses. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

long __isoc23_strtol(const char* text, char** end, int base);
int __isoc23_sscanf(const char* text, const char* format, ...);

long __isoc23_strtol(const char* text, char** end, int base) { return strtol(text, end, base); }

int __isoc23_sscanf(const char* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsscanf(text, format, args);
  va_end(args);
  return n;
}
