// The running simulator: N cameras on consecutive ports and the optional control port.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "camera.h"
#include "control_server.h"
#include "options.h"

namespace gw::camsim {

// Exit statuses of the program.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAddressInUse = 3;  // a port was taken: try another base port
inline constexpr int kExitFailure = 1;

class Simulator {
 public:
  // Opens every port. On failure returns null with the exit status in `exitStatus`.
  static std::unique_ptr<Simulator> start(const Options& options, int* exitStatus);
  ~Simulator();

  // One line per camera, one for the control port, then "camsim: ready cameras=N".
  void printReadyLines(std::FILE* to) const;

  // Camera k (1 … N), for modules that follow its motion commands.
  Camera& camera(int k) { return *cameras_.at(static_cast<std::size_t>(k - 1)); }

 private:
  Simulator() = default;

  std::vector<std::unique_ptr<Camera>> cameras_;
  std::unique_ptr<ControlServer> control_;
};

}  // namespace gw::camsim
