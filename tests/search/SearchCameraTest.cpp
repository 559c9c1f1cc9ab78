// The search controls without a network: the add checks and the record they post, the
// pictures of the models, the manual mode and the help bubbles. The search itself runs in the
// end-to-end test, inside a namespace network.
#include "../cameralist/AlertCapture.h"
#include "platform/AttachedMessageWindow.h"
#include "search/DiscoveryStatusController.h"
#include "search/SearchCamera.h"
#include "settings/Common.h"
#include "settings/StreamAddressCheck.h"
#include "ui_SearchCamera.h"

#include "settings/StreamAddressCheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace gw;

namespace {

// The signal is only recorded here, so a test sees exactly what an add emits without a camera list
// behind it. GoogleTest builds a new fixture for each test, so typed fields and posted records do
// not carry over.
class SearchCameraTest : public testing::Test {
 protected:
  // The connection has owner_ as its context object, and the record is copied into posted_, so it
  // outlives the signal's argument and the order of adds is kept.
  void SetUp() override {
    QObject::connect(&search_, &SearchCamera::addCameraRequested, &owner_,
                     [this](const DataObject& c) { posted_.push_back(c); });
  }
  // Takes an alert that a test left unread, so that the next test's first takeAlert() does not
  // report it.
  void TearDown() override { takeAlert(); }
  // Writes straight into the widgets, as typing would, and replaces all six texts on each call, so
  // nothing from an earlier row remains. An omitted model clears the model field; confirmPassword
  // is not touched.
  void fill(const QString& name, const QString& host, const QString& port, const QString& user,
            const QString& password, const QString& model = {}) {
    auto& u = search_.ui();
    u.camName->setText(name);
    u.camUrl->setText(host);
    u.camPort->setText(port);
    u.userName->setText(user);
    u.password->setText(password);
    u.camModel->setText(model);
  }
  QObject owner_;
  SearchCamera search_;
  std::vector<DataObject> posted_;
};

TEST_F(SearchCameraTest, AddNamesTheFieldItRefusesAndGivesItTheFocus) {
  auto& u = search_.ui();
  search_.btnAddCameraManual();
  search_.view()->show();
  search_.view()->activateWindow();
  const QString kNotAHost =
      "Please enter the camera's host name or IP address (for example 192.0.2.10 or camera.local), or its whole "
      "stream address (for example rtsp://192.0.2.10:554/stream1), without spaces.";
  const struct {
    const char *name, *address, *httpPort, *rtspPort, *user, *password;
    QString message;
    QLineEdit* field;
  } refused[] = {
      {"", "192.0.2.9", "80", "", "u", "p", "Please enter a name for the camera.", u.camName},
      {"n", "", "80", "", "u", "p",
       "Please enter the camera's IP address or host name, or its stream address (rtsp://\u2026).", u.camUrl},
      {"n", "http://cam", "80", "", "", "", kNotAHost, u.camUrl},
      {"n", "192.0.2.60:9/x?a=", "80", "", "", "", kNotAHost, u.camUrl},
      {"n", "user:pw@host", "80", "", "", "", kNotAHost, u.camUrl},
      {"n", "cam era", "80", "", "", "", kNotAHost, u.camUrl},
      {"n", "rtsp://cam era/x", "", "", "", "", "The stream address must not contain spaces or control characters.",
       u.camUrl},
      {"n", "192.0.2.9", "", "", "", "", "Please enter the camera's HTTP port (80 for most cameras).", u.camPort},
      {"n", "192.0.2.9", "80", "70000", "", "", "The RTSP port must be a number from 1 to 65535.", u.camRtspPort},
      {"n", "rtsp://192.0.2.9/x", "", "554", "", "",
       "Please leave the RTSP port empty: the stream address holds its own.", u.camRtspPort},
      {"n", "192.0.2.9", "80", "", "ann", "", "Please enter the password for the user name \u201cann\u201d.",
       u.password},
      {"n", "192.0.2.9", "80", "", "", "p", "Please enter the user name that goes with the password.", u.userName},
  };
  for (const auto& r : refused) {
    fill(r.name, r.address, r.httpPort, r.user, r.password);
    u.camRtspPort->setText(r.rtspPort);
    u.btnAdd->setFocus();
    search_.btnAddPressed();
    EXPECT_EQ(takeAlert(), r.message) << r.address;
    EXPECT_EQ(search_.view()->focusWidget(), r.field) << r.message.toStdString();
  }
  fill("n", "192.0.2.9", "80", "", "");
  u.camRtspPort->clear();
  u.camSubStreamUrl->setText("rtsp://192.0.2.9 /sub");
  search_.btnAddPressed();
  EXPECT_EQ(takeAlert(), streamAddressProblem(u.camSubStreamUrl->text(), StreamField::Sub));
  EXPECT_EQ(search_.view()->focusWidget(), u.camSubStreamUrl);
  EXPECT_TRUE(posted_.empty());
  // Credentials in the sub stream's address are no fault: they go to their fields.
  u.camSubStreamUrl->setText("rtsp://joe:p%40w@192.0.2.9/sub");
  search_.btnAddPressed();
  EXPECT_EQ(takeAlert(), "");
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_.back().subStreamURL(), "rtsp://192.0.2.9/sub");
  EXPECT_EQ(posted_.back().camUserName(), "joe");
  EXPECT_EQ(posted_.back().camPassword(), "p@w");
}

// Host and ports, or one stream address whose user name and password go to their fields; the
// user name may stay empty.
TEST_F(SearchCameraTest, AddTakesAHostWithItsPortsOrOneStreamAddress) {
  auto& u = search_.ui();
  search_.btnAddCameraManual();
  const struct {
    const char *address, *httpPort, *rtspPort, *user, *password;
    const char *host, *port, *stream, *storedUser, *storedPassword;
  } added[] = {
      {"192.0.2.9", "80", "", "", "", "192.0.2.9", "80", "", "", ""},
      {"192.0.2.9", "80", "554", "joe", "pw", "192.0.2.9", "80", "rtsp://192.0.2.9:554/live_mpeg4.sdp", "joe", "pw"},
      {"fe80::1", "80", "80", "", "", "fe80::1", "80", "", "", ""},  // the HTTP port's stream
      {"rtsp://joe:p%40ss@relay.example:8554/cam/1?q=2", "", "", "", "", "relay.example", "",
       "rtsp://relay.example:8554/cam/1?q=2", "joe", "p@ss"},
      {"rtsp://[fe80::1]:8554/main", "81", "", "ann", "pw", "fe80::1", "81", "rtsp://[fe80::1]:8554/main", "ann", "pw"},
  };
  for (const auto& a : added) {
    fill("Gate", a.address, a.httpPort, a.user, a.password);
    u.camRtspPort->setText(a.rtspPort);
    search_.btnAddPressed();
    EXPECT_EQ(takeAlert(), "") << a.address;
    ASSERT_FALSE(posted_.empty()) << a.address;
    const DataObject& c = posted_.back();
    EXPECT_EQ(c.camhost(), a.host) << a.address;
    EXPECT_EQ(c.camPort(), a.port) << a.address;
    EXPECT_EQ(c.streamURL(), a.stream) << a.address;
    EXPECT_EQ(c.camUserName(), a.storedUser) << a.address;
    EXPECT_EQ(c.camPassword(), a.storedPassword) << a.address;
    posted_.clear();
  }
  // The sub stream address is stored beside the main one.
  fill("Gate", "rtsp://192.0.2.9/main", "", "", "");
  u.camSubStreamUrl->setText(" rtsp://192.0.2.9/sub ");
  search_.btnAddPressed();
  ASSERT_FALSE(posted_.empty());
  EXPECT_EQ(posted_.back().subStreamURL(), "rtsp://192.0.2.9/sub");
  EXPECT_EQ(u.camSubStreamUrl->text(), "") << "cleared after the add";
  posted_.clear();
  // Leaving the field moves the credentials out of the address at once.
  fill("Gate", "rtsp://ann:secret@192.0.2.9/live", "", "", "");
  emit u.camUrl->editingFinished();
  EXPECT_EQ(u.camUrl->text(), "rtsp://192.0.2.9/live");
  EXPECT_EQ(u.userName->text(), "ann");
  EXPECT_EQ(u.password->text(), "secret");
}

TEST_F(SearchCameraTest, AddPostsTheRecord) {
  const struct {
    const char* port;
    int httpport;
    const char* model;
    const char* imageName;
  } added[] = {{"80a", 80, "KELVO:LANCE", "Lance_Pale"}, {"web", 0, "", "Unknown_Icon"},
               {"8080", 8080, "KELVO:orb", "Unknown_Icon"},  // letter case counts
               {"81", 81, "KELVO:Orb", "Orb"},         {"82", 82, "KELVO:ROOK", "Rook"},
               {"83", 83, "KELVO:PALE", "Pale"},       {"84", 84, "KELVO:ONYX", "Onyx"}};
  for (const auto& a : added) {
    fill("Gate", "192.0.2.99", a.port, "admin", "pw", a.model);
    search_.ui().confirmPassword->setText("not compared");
    search_.btnAddPressed();
    EXPECT_EQ(takeAlert(), "");
    ASSERT_FALSE(posted_.empty());
    const DataObject& c = posted_.back();
    EXPECT_EQ(c.camPort(), QString::number(a.httpport)) << a.port;
    EXPECT_EQ(c.imageName(), a.imageName) << a.model;
    EXPECT_EQ(c.camName(), "Gate");
    EXPECT_EQ(c.camhost(), "192.0.2.99");
    EXPECT_EQ(c.camUserName(), "admin");
    EXPECT_EQ(c.camPassword(), "pw");
    EXPECT_EQ(search_.ui().camName->text(), "") << "the fields are cleared after an add";
    EXPECT_EQ(search_.ui().confirmPassword->text(), "");
  }
}

TEST_F(SearchCameraTest, ManualModeShowsTheEditableHostAndHidesWhatOnlyACameraReports) {
  auto& u = search_.ui();
  search_.view()->show();
  EXPECT_FALSE(u.camDetBox->isVisible());
  search_.btnAddCameraManual();
  EXPECT_TRUE(u.camDetBox->isVisible());
  for (QWidget* w : {(QWidget*)u.camLocation, (QWidget*)u.camModel, (QWidget*)u.camMacAddress,
                     (QWidget*)u.camUrlReadOnly, (QWidget*)u.camPortReadOnly})
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  EXPECT_TRUE(u.camUrl->isVisible());
  EXPECT_TRUE(u.camSubStreamUrl->isVisible());
  EXPECT_FALSE(u.camUrl->isReadOnly());
  EXPECT_FALSE(u.camPort->isReadOnly());
  // Transfer without a selected row changes nothing.
  u.camName->setText("typed");
  search_.btnTransferInfoPressed();
  EXPECT_EQ(u.camName->text(), "typed");
  EXPECT_EQ(u.userName->text(), "");
}

TEST_F(SearchCameraTest, HelpBubblesToggleAndKeepTheLatestText) {
  auto& u = search_.ui();
  search_.view()->show();
  search_.HelpButtonIpPort();
  ASSERT_TRUE(search_.attachedWindowMessage());
  EXPECT_EQ(u.textMsgTitle->text(), "IP and Port");
  EXPECT_EQ(search_.attachedWindowMessage()->side(), AttachedMessageWindow::Left);
  // The expected anchor is worked out in screen coordinates: c is the field's top left corner
  // inside the window, p the window's origin on the screen.
  const QPoint c = u.camUrl->mapTo(search_.view()->window(), QPoint(0, 0));
  const QPoint p = search_.view()->window()->mapToGlobal(QPoint(0, 0));
  // The bubble points 30 pixels right of the field's right edge and 70 above its bottom edge. With
  // the window at (100, 100) and a 200 by 25 field at (20, 40), that is (350, 95).
  EXPECT_EQ(search_.attachedWindowMessage()->point(),
            QPoint(p.x() + c.x() + u.camUrl->width() + 30, p.y() + c.y() + u.camUrl->height() - 70));
  // The title still changes to "Username" although the bubble goes away, so the text is set
  // whether the press opens or closes. The next press therefore opens again.
  search_.HelpButtonUserName();  // another button while shown: only closes
  EXPECT_FALSE(search_.attachedWindowMessage());
  EXPECT_EQ(u.textMsgTitle->text(), "Username");
  search_.HelpButtonForSearchCamera();
  ASSERT_TRUE(search_.attachedWindowMessage());
  EXPECT_EQ(u.textMsgTitle->text(), "Search For Camera");
  EXPECT_TRUE(u.textMsg->text().startsWith("Only works for cameras connected on the local network."));
  search_.HelpButtonForSearchCamera();
  EXPECT_FALSE(search_.attachedWindowMessage());
}

// Cancel, Escape and the close control ask for the search to end; the window itself stays until
// the search has ended, and its title is not cut.
TEST(DiscoveryStatus, EveryWayOutAsksForTheSearchToEndAndTheTitleFits) {
  DiscoveryStatusController status;
  int asked = 0;
  QObject::connect(&status, &DiscoveryStatusController::cancelRequested, [&] { ++asked; });
  status.showDiscoveryWindow();
  QDialog* w = status.discoveryStatusWindow();
  EXPECT_EQ(w->windowTitle(), "Searching for Kelvo");
  EXPECT_EQ(status.progressbar()->maximum(), 0) << "a busy bar";
  QFont bold = w->font();
  bold.setBold(true);
  EXPECT_GT(w->width(), QFontMetrics(bold).horizontalAdvance(w->windowTitle()) + 100) << "room for the title";
  status.cancelButton()->click();
  EXPECT_EQ(asked, 1);
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(w->close());
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(w->isVisible()) << "it goes when the search has ended";
  status.closeDiscoveryWindow();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(status.IsDiscoveryContinue());
}

}  // namespace
