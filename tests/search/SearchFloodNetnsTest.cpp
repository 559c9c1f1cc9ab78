// The search window under a spoofed flood of ONVIF answers, in the client namespace of the
// namespace test network: the real camera still gets its row, and the window says the list
// is incomplete. The search is ended after a few seconds rather than its full 15 (the end the
// window's own timer would call).
#include "../ndcp/NetnsHosts.h"
#include "search/SearchCamera.h"
#include "ui_SearchCamera.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace gw;

namespace {

TEST(SearchFlood, ASpoofedFloodStillListsTheRealCameraAndTheWindowSaysTheListIsIncomplete) {
  NETNS_REQUIRED();
  const std::string bin = std::getenv("GW_BIN_DIR");
  test::netns::Process camera(test::netns::Cameras()[0], std::getenv("GW_CAMSIM"),
                              {"--onvif", "--host", "192.0.2.11", "--base-port", "8554", "--onvif-answer-delay", "300"});
  test::netns::Process flood(test::netns::Cameras()[1], bin + "/onvif_probe_match_flood",
                             {"--spoof", "--count", "10000", "--probes", "2"});
  ASSERT_TRUE(camera.ready() && flood.ready());

  SearchCamera search;
  search.view()->show();
  EXPECT_FALSE(search.ui().listIncomplete->isVisible());
  bool finished = false;
  QObject::connect(&search, &SearchCamera::searchFinished, [&] { finished = true; });
  search.btnSearchCameraPressed();
  QTest::qWait(2500);  // both Probes and the camera's answers to them
  search.ShowDiscovery();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));

  const auto& rows = search.camerasList();
  const auto real = std::find_if(rows.begin(), rows.end(),
                                 [](const SearchCameraObject& r) { return r.camera.camhost() == "192.0.2.11"; });
  ASSERT_NE(real, rows.end()) << rows.size() << " rows";
  EXPECT_EQ(real->protocol, "ONVIF");
  EXPECT_EQ(real->camera.camPort(), "8654");
  EXPECT_TRUE(search.ui().listIncomplete->isVisible());
  EXPECT_EQ(search.ui().listIncomplete->text(), "More devices answered than can be listed; the list is incomplete");
  EXPECT_EQ(search.ui().numberOfCameraSearched->text(), QString::number(rows.size()));
}

}  // namespace
