#include "ndcp/CLogger.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gw::ndcp {

CLogger* CLogger::m_CLogger = nullptr;

namespace {

void ToStandardError(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// Creates every missing folder of `path`'s parent, private to the user (mode 0700), as a
// state directory should be.
void MakeParentFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

CLogger::FailureReporter CLogger::m_Reporter = ToStandardError;

CLogger* CLogger::GetCLoggerInstance() {
  if (m_CLogger == nullptr) m_CLogger = new CLogger();
  return m_CLogger;
}

void CLogger::SetFailureReporter(FailureReporter reporter) { m_Reporter = reporter != nullptr ? reporter : ToStandardError; }

std::string CLogger::LogPath() {
  const char* overridden = std::getenv("GRIDWATCH_NDCP_LOG");
  if (overridden != nullptr && *overridden != '\0') return overridden;
  std::string state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // Relative values of XDG_STATE_HOME are to be ignored, as for the other XDG folders.
  if (xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else if (home != nullptr && home[0] == '/') {
    state = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  return state + "/gridwatch/KelvoOutput.txt";
}

void CLogger::ReportFailure(const std::string& path) {
  if (m_Reported.exchange(true)) return;
  const int error = errno;
  m_Reporter(path.empty() ? std::string("Discovery log not written: neither XDG_STATE_HOME nor HOME names a folder")
                          : "Discovery log not written: cannot open " + path + ": " + std::strerror(error));
}

void CLogger::WriteToLogFile(const char* text) {
  const std::string path = LogPath();
  if (path.empty()) {
    ReportFailure(path);
    return;
  }
  m_File = std::fopen(path.c_str(), "a+");
  // The state folder may not exist yet; a folder named by GRIDWATCH_NDCP_LOG is the caller's.
  const char* overridden = std::getenv("GRIDWATCH_NDCP_LOG");
  if (m_File == nullptr && errno == ENOENT && (overridden == nullptr || *overridden == '\0')) {
    MakeParentFolders(path);
    m_File = std::fopen(path.c_str(), "a+");
  }
  if (m_File == nullptr) {
    ReportFailure(path);
    return;
  }
  std::fputs(text != nullptr ? text : "", m_File);
  std::fclose(m_File);
  m_File = nullptr;
}

}  // namespace gw::ndcp
