#include "ndcp/CLogger.h"

#include <cstdarg>
#include <cstdlib>
#include <vector>

CLogger* CLogger::m_CLogger = nullptr;

CLogger* CLogger::GetCLoggerInstance() {
  if (m_CLogger == nullptr) m_CLogger = new CLogger();
  return m_CLogger;
}

std::string CLogger::LogPath() {
  const char* overridden = std::getenv("GRIDWATCH_NDCP_LOG");
  if (overridden != nullptr && *overridden != '\0') return overridden;
  return "/KelvoOutput.txt";
}

void CLogger::WriteToLogFile(const char* text) {
  m_File = std::fopen(LogPath().c_str(), "a+");
  if (m_File == nullptr) {
    std::printf("Error opening KelvoOutput.txt\n");
    return;
  }
  std::fputs(text != nullptr ? text : "", m_File);
  std::fclose(m_File);
  m_File = nullptr;
}

void CLogger::Writef(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) {
    va_end(args);
    return;
  }
  std::vector<char> text(static_cast<std::size_t>(needed) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  WriteToLogFile(text.data());
}
