#pragma once
// Helpers for settings tests: the raw preferences file, and a capture of standard error.
#include <QFile>
#include <QString>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "settings/Common.h"

inline QString preferencesFileText() {
  gw::Common::syncPreferences();
  QFile f(gw::Common::preferencesFilePath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Redirects standard error into a temporary file for its lifetime; text() reads it so far.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  std::string text() {
    std::fflush(stderr);
    std::string out;
    std::rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    return out;
  }

 private:
  int saved_;
  std::FILE* file_;
};
