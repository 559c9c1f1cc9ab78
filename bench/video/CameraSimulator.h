#pragma once
// The camera simulator as a child process of the benchmark: started on free loopback ports,
// its RTSP addresses read from its ready lines, ended by its process id.
#include <QProcess>
#include <QStringList>

namespace gw::bench {

class CameraSimulator {
 public:
  // Starts `program` with `cameras` cameras of 640 × 480 at 25 fps. Empty urls() on failure.
  CameraSimulator(const QString& program, int cameras);
  ~CameraSimulator();
  const QStringList& urls() const { return urls_; }

 private:
  bool start(const QString& program, int cameras, int basePort);
  QProcess process_;
  QStringList urls_;
};

}  // namespace gw::bench
