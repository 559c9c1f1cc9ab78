/*
 * Turns parsed options into running cameras and an optional control server, then announces their
 * addresses. start derives a configuration for each camera, opens the cameras in order and gives
 * the filled list to the control server, so a caller gets either a complete simulator or null with
 * an exit status. The ready lines can be printed only from a simulator that start returned, when
 * its ports are already open. Teardown runs the other way, control server first.
 */
#include "simulator.h"

#include <algorithm>
#include <iterator>

namespace gw::camsim {

std::unique_ptr<Simulator> Simulator::start(const Options& options, int* exitStatus) {
  // The constructor is private, which std::make_unique cannot reach.
  std::unique_ptr<Simulator> simulator(new Simulator());
  for (int k = 1; k <= options.cameras; ++k) {
    CameraConfig config;
    config.index = k;
    config.host = options.host;
    // Ports are consecutive: base 8554 with three cameras gives 8554, 8555 and 8556.
    config.port = options.basePort + k - 1;
    config.user = options.user;
    config.password = options.password;
    config.rtspAuth = options.rtspAuth;
    config.streamPath = "/" + options.path;
    config.media.cameraName = options.namePrefix + " " + std::to_string(k);
    config.media.width = options.width;
    config.media.height = options.height;
    config.media.fps = options.fps;
    config.media.bitrateKbps = options.bitrateKbps;
    config.media.codec = options.codec;
    config.media.audio = options.audio;
    config.media.transport = options.transport;
    config.media.gop = options.gop;
    config.media.bframes = options.bframes;
    config.media.endAfterSeconds = options.endAfterSeconds;
    config.media.pattern = options.pattern;
    config.media.stampAtTop = options.stampAtTop;
    config.media.scene.still = options.stillScene;
    config.media.scene.noise = options.noise;
    // The config is new on every pass and brings its own SceneControl, so a motion or light
    // command to one camera leaves the others alone.
    config.media.scene.control->crossingMs = options.crossingMs;
    // Dark, distinct colours, so that tiles are told apart at a glance and the strip's white
    // and black cells stand out.
    static constexpr std::uint32_t kBackgrounds[] = {0xff204060, 0xff205030, 0xff503020,
                                                     0xff403060, 0xff206060, 0xff505020,
                                                     0xff602040, 0xff304050};
    // The colours repeat after eight cameras: camera 9 looks like camera 1 again.
    config.media.background = kBackgrounds[(k - 1) % std::size(kBackgrounds)];
    config.media.toneHz = 400 + 50 * (k - 1);  // a different tone per camera
    if (options.subWidth > 0) {
      config.subStreamPath = "/" + options.subPath;
      // Copying first keeps the name, background and tone equal. The scene's control is a shared
      // pointer, so both streams follow the same crossing and light commands.
      config.subMedia = config.media;
      config.subMedia.width = options.subWidth;
      config.subMedia.height = options.subHeight;
      config.subMedia.fps = options.subFps;
      config.subMedia.codec = options.subCodec;
      config.subMedia.audio = options.subAudio;
      // As cameras set it: the bit rate follows the pixels, with a floor a small picture needs.
      const double share = double(options.subWidth) * options.subHeight / (double(options.width) * options.height);
      config.subMedia.bitrateKbps = std::clamp(int(options.bitrateKbps * share), 200, options.bitrateKbps);
      // The same key-frame interval in time as the main stream.
      if (options.gop > 0) config.subMedia.gop = std::max(1, options.gop * options.subFps / options.fps);
    }
    PortListener::OpenError error;
    std::string message;
    auto camera = Camera::open(config, &error, &message);
    if (!camera) {
      std::fprintf(stderr, "gridwatch-camsim: camera %d, %s:%d: %s\n", k, options.host.c_str(),
                   config.port, message.c_str());
      *exitStatus = error == PortListener::OpenError::AddressInUse ? kExitAddressInUse : kExitFailure;
      // Leaving here destroys the local simulator and with it the cameras opened so far.
      return nullptr;
    }
    // Camera k must land at index k - 1, where camera(k) looks it up.
    simulator->cameras_.push_back(std::move(camera));
  }
  if (options.controlPort >= 0) {
    PortListener::OpenError error;
    std::string message;
    simulator->control_ = ControlServer::open(options.controlPort, simulator->cameras_, &error, &message);
    if (!simulator->control_) {
      std::fprintf(stderr, "gridwatch-camsim: control port %d: %s\n", options.controlPort,
                   message.c_str());
      *exitStatus = error == PortListener::OpenError::AddressInUse ? kExitAddressInUse : kExitFailure;
      return nullptr;
    }
  }
  *exitStatus = 0;
  return simulator;
}

Simulator::~Simulator() {
  control_.reset();  // it refers to the cameras
  cameras_.clear();
}

void Simulator::printReadyLines(std::FILE* to) const {
  for (const auto& camera : cameras_) {
    const CameraConfig& c = camera->config();
    std::fprintf(to,
                 "camsim: camera %d ready host=%s port=%d name=\"%s\" rtsp=rtsp://%s:%d%s "
                 "arm=http://%s:%d/stream.arm",
                 c.index, c.host.c_str(), camera->port(), c.media.cameraName.c_str(),
                 c.host.c_str(), camera->port(), c.streamPath.c_str(), c.host.c_str(), camera->port());
    if (c.hasSubStream())
      std::fprintf(to, " sub=rtsp://%s:%d%s", c.host.c_str(), camera->port(), c.subStreamPath.c_str());
    std::fprintf(to, "\n");
  }
  if (control_) std::fprintf(to, "camsim: control ready host=127.0.0.1 port=%d\n", control_->port());
  std::fprintf(to, "camsim: ready cameras=%zu\n", cameras_.size());
  // A pipe or file is usually buffered in full, so without the flush a waiting reader might not
  // see the lines while the simulator runs.
  std::fflush(to);
}

}  // namespace gw::camsim
