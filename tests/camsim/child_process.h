// Runs a program (ffmpeg, ffprobe, the stamp tool) for a test: output captured, time bounded,
// ended by its pid when it overruns.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace gw::test {

class ChildProcess {
 public:
  // Starts args[0] with stdin from /dev/null and stdout and stderr into one pipe.
  explicit ChildProcess(std::vector<std::string> args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Collects output until the process ends or the timeout passes (then SIGKILL). Returns the
  // exit status, or -1 when it had to be killed or never ran.
  int wait(std::chrono::milliseconds timeout);
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
};

// Runs to completion within `timeout`; the exit status, or -1.
int runProgram(const std::vector<std::string>& args, std::chrono::milliseconds timeout,
               std::string* output = nullptr);

}  // namespace gw::test
