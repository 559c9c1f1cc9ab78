#pragma once
// The camera simulator (gridwatch-camsim) for the RTSP tests: started on free loopback ports,
// its cameras' RTSP addresses read from its ready lines, steered through its control port,
// ended by its process id.
#include <QProcess>
#include <QStringList>

namespace gw::test {

class Simulator {
 public:
  explicit Simulator(int cameras, const QStringList& extra = {});
  ~Simulator();

  bool ready() const { return !urls_.isEmpty(); }
  const QStringList& urls() const { return urls_; }

  // Stops or starts camera k's stream (1-based), as a camera that drops off and comes back.
  bool stopCamera(int k);
  bool startCamera(int k);

 private:
  bool start(int cameras, int basePort, const QStringList& extra);
  bool post(const QString& path);

  QProcess process_;
  QStringList urls_;
  int controlPort_ = 0;
};

}  // namespace gw::test
