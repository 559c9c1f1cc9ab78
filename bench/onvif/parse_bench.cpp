// What reading one reply costs the worker: a typical ProbeMatches datagram, a 60 KiB hostile
// one, and a GetProfiles reply with two profiles.
#include "onvif/SoapMessages.h"
#include "onvif/WsDiscoveryMessages.h"

#include <benchmark/benchmark.h>

namespace {

// The prefixes dn and tds are not declared, which leaves the XML well formed because they occur
// only in the text of Types, not in element names.
const QByteArray kMatch =
    "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
    "<e:Header><a:RelatesTo>urn:uuid:1</a:RelatesTo></e:Header><e:Body><d:ProbeMatches><d:ProbeMatch>"
    "<a:EndpointReference><a:Address>urn:uuid:6a7e5111-0000-4000-8000-c000020b21be</a:Address></a:EndpointReference>"
    "<d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types><d:Scopes>onvif://www.onvif.org/name/Porch "
    "onvif://www.onvif.org/hardware/M1 onvif://www.onvif.org/type/video_encoder</d:Scopes>"
    "<d:XAddrs>http://192.0.2.11:8654/onvif/device_service</d:XAddrs></d:ProbeMatch></d:ProbeMatches></e:Body>"
    "</e:Envelope>";

// Handing the result to DoNotOptimize keeps the compiler from dropping the parse as unused.
void ProbeMatchesTypical(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gw::onvif::parseProbeMatches(kMatch));
}
BENCHMARK(ProbeMatchesTypical);

// The text grows by whole 33-byte matches from a 46-byte start until it reaches 60000, so it is
// never cut inside an element: 1817 matches of three elements each, 60007 bytes before the closing
// tags. It is built ahead of the loop and not timed.
void ProbeMatchesHostile60KiB(benchmark::State& state) {
  // Many small elements up to the element cap: the most work one datagram can ask for.
  QByteArray body = "<e:Envelope xmlns:e=\"x\"><e:Body><ProbeMatches>";
  while (body.size() < 60000) body += "<ProbeMatch><x/><y/></ProbeMatch>";
  // Closes what the first line opened, in reverse order, so that the document is well formed to
  // its end.
  body += "</ProbeMatches></e:Body></e:Envelope>";
  for (auto _ : state) benchmark::DoNotOptimize(gw::onvif::parseProbeMatches(body));
}
BENCHMARK(ProbeMatchesHostile60KiB);

void ProfilesReply(benchmark::State& state) {
  QByteArray reply =
      "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><GetProfilesResponse>";
  // Two profiles that differ only in their token. The QByteArray around the first literal is
  // needed because two plain character pointers cannot be added.
  for (const char* p : {"main", "sub"})
    reply += QByteArray("<Profiles token=\"") + p +
             "\"><Name>n</Name><VideoEncoderConfiguration><Encoding>H264</Encoding><Resolution><Width>640</Width>"
             "<Height>480</Height></Resolution></VideoEncoderConfiguration></Profiles>";
  reply += "</GetProfilesResponse></e:Body></e:Envelope>";
  for (auto _ : state) benchmark::DoNotOptimize(gw::onvif::parseSoapReply(reply));
}
BENCHMARK(ProfilesReply);

}  // namespace

BENCHMARK_MAIN();
