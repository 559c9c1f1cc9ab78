#pragma once
// How stored texts read as numbers: the number at the start of the text, like a lenient C
// reader (leading blanks skipped, optional sign, digits up to the first other character).
#include <QString>

#include <cstdint>

namespace gw {

// " 42abc" -> 42; "abc" -> 0; beyond 32 bits -> INT32_MAX / INT32_MIN.
int32_t leadingInt32(const QString& text);

// A port number as typed or stored: leadingInt32 kept to 0 ... 65535.
int leadingPort(const QString& text);

// " 7.5s" -> 7.5; "1e3" -> 1000; "x" -> 0.0. Always the C locale's decimal point.
double leadingDouble(const QString& text);

}  // namespace gw
