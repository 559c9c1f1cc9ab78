// Discovery log writer: appends texts to one file, opened and closed on every call.
#pragma once

#include <cstdio>
#include <string>

class CLogger {
public:
  static CLogger* GetCLoggerInstance();
  // Appends `text` unchanged. When the file cannot be opened, prints one line on standard
  // output instead; logging never fails an operation.
  void WriteToLogFile(const char* text);
  // printf-style convenience over WriteToLogFile.
  void Writef(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Where the log goes: $GRIDWATCH_NDCP_LOG when set (tests point it at their own folder),
  // otherwise "/KelvoOutput.txt".
  static std::string LogPath();

private:
  CLogger() = default;
  static CLogger* m_CLogger;
  std::FILE* m_File = nullptr;  // open only for the duration of one WriteToLogFile call
};
