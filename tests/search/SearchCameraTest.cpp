// The search controls without a network: the add checks and the record they post, the
// pictures of the models, the manual mode and the help bubbles. The search itself runs in the
// end-to-end test, inside a namespace network.
#include "../cameralist/AlertCapture.h"
#include "platform/AttachedMessageWindow.h"
#include "search/DiscoveryStatusController.h"
#include "search/SearchCamera.h"
#include "settings/HostName.h"
#include "settings/Common.h"
#include "ui_SearchCamera.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QProgressBar>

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

TEST_F(SearchCameraTest, AddNeedsEveryFieldAndPostsTheRecord) {
  // Each row leaves exactly one of the five required fields blank, so each check is shown to
  // refuse on its own. The model stays empty in all of them and is not what the alert is about;
  // the "web" row below adds without one.
  const struct {
    const char *name, *host, *port, *user, *password;
  } refused[] = {{"", "h", "80", "u", "p"}, {"n", "", "80", "u", "p"}, {"n", "h", "", "u", "p"},
                 {"n", "h", "80", "", "p"}, {"n", "h", "80", "u", ""}};
  for (const auto& r : refused) {
    fill(r.name, r.host, r.port, r.user, r.password);
    search_.btnAddPressed();
    EXPECT_EQ(takeAlert(), "Please fill all fields.") << r.name << r.host << r.port << r.user << r.password;
  }
  // Checked once after the loop: a record emitted by any refused row would still be in the list.
  EXPECT_TRUE(posted_.empty());

  // The port is read as the number at the start of its text: "80a" posts 80, and "web" posts 0
  // instead of being refused. The picture follows from the exact model text: "KELVO:Orb" gives
  // "Orb", while "KELVO:orb" and an empty model fall back to "Unknown_Icon".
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
    // Differs from the password "pw" on purpose: the add must go through all the same, and must
    // clear this field too.
    search_.ui().confirmPassword->setText("not compared");
    search_.btnAddPressed();
    EXPECT_EQ(takeAlert(), "");
    // Fatal, because back() on an empty vector is undefined.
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

TEST_F(SearchCameraTest, AddRefusesAHostFieldThatIsNotAHostOrAnAddress) {
  // Each text carries something beyond a bare host: a port with path and query, credentials, a
  // blank, a scheme. The other fields are all filled, so the refusal can only come from the host,
  // and it has its own message.
  for (const char* host : {"192.0.2.60:9/x?a=", "user:pw@host", "cam era", "http://cam"}) {
    fill("Gate", host, "80", "admin", "pw");
    search_.btnAddPressed();
    EXPECT_EQ(takeAlert(), gw::hostFieldRefusal()) << host;
  }
  EXPECT_TRUE(posted_.empty());
  // An IPv6 address is full of colons and must still pass, so a check that refuses any colon would
  // break this case.
  fill("Gate", "fe80::1", "80", "admin", "pw");
  search_.btnAddPressed();
  EXPECT_EQ(takeAlert(), "");
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_.back().camhost(), "fe80::1");
}

TEST_F(SearchCameraTest, ManualModeShowsTheEditableHostAndHidesWhatOnlyACameraReports) {
  auto& u = search_.ui();
  // isVisible() is false for every child of a hidden window, so without this the visibility checks
  // below would say nothing about the mode.
  search_.view()->show();
  EXPECT_FALSE(u.camDetBox->isVisible());
  search_.btnAddCameraManual();
  EXPECT_TRUE(u.camDetBox->isVisible());
  // The casts give the widgets one common type, which the braced list needs for its element type
  // to be deduced.
  for (QWidget* w : {(QWidget*)u.camLocation, (QWidget*)u.camModel, (QWidget*)u.camMacAddress,
                     (QWidget*)u.camUrlReadOnly, (QWidget*)u.camPortReadOnly})
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  EXPECT_TRUE(u.camUrl->isVisible());
  EXPECT_FALSE(u.camUrl->isReadOnly());
  EXPECT_FALSE(u.camPort->isReadOnly());
  // Transfer without a selected row changes nothing.
  u.camName->setText("typed");
  // The typed name would be overwritten, and the user name filled, if the transfer took a row that
  // nobody selected.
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

TEST(DiscoveryStatus, TheProgressWindowRefusesToCloseAndAnimatesWhileShown) {
  DiscoveryStatusController status;
  status.showDiscoveryWindow();
  QDialog* w = status.discoveryStatusWindow();
  EXPECT_EQ(w->windowTitle(), "Searching for Kelvo");
  EXPECT_EQ(status.progressbar()->maximum(), 0) << "a busy bar";
  // QWidget::close() returns false when the close event is ignored, so the user cannot dismiss the
  // window during a search. closeDiscoveryWindow() has to take it down despite that refusal.
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  status.closeDiscoveryWindow();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(status.IsDiscoveryContinue());
}

}  // namespace
