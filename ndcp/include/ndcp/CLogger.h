// Discovery log writer: appends texts to one file, opened and closed on every call.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

namespace gw::ndcp {

class CLogger {
public:
  static CLogger* GetCLoggerInstance();
  // Appends `text` unchanged. When the file cannot be opened, the failure is reported once per
  // process through the failure reporter (and the text is lost); logging never fails an
  // operation.
  void WriteToLogFile(const char* text);
  void WriteToLogFile(const std::string& text) { WriteToLogFile(text.c_str()); }

  // Where the log goes: $GRIDWATCH_NDCP_LOG when set (tests point it at their own folder),
  // otherwise "KelvoOutput.txt" in $XDG_STATE_HOME/gridwatch/ ($HOME/.local/state/gridwatch/
  // when XDG_STATE_HOME is unset or not absolute). Empty when neither variable gives a folder.
  static std::string LogPath();

  // Receives the one line that says the log cannot be written. The default writes it to
  // standard error; a program with a diagnostic log of its own routes it there. Set it before
  // the library is used from another thread.
  using FailureReporter = void (*)(const std::string& line);
  static void SetFailureReporter(FailureReporter reporter);

private:
  CLogger() = default;
  void ReportFailure(const std::string& path);
  static CLogger* m_CLogger;
  static FailureReporter m_Reporter;
  std::FILE* m_File = nullptr;       // open only for the duration of one WriteToLogFile call
  std::atomic<bool> m_Reported{false};  // the failure has been reported (once per process)
};

}  // namespace gw::ndcp
