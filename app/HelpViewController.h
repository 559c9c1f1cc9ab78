#pragma once
// The help panel: buttons that open the maker's knowledge base, forum and support centre in the
// web browser. Built on first use and kept; its title is set again at every showing.
// Main thread only.
#include "settings/Common.h"

#include <QObject>

#include <memory>

class QDialog;

namespace Ui {
class HelpView;
}

namespace gw {

class HelpViewController : public QObject {
  Q_OBJECT
 public:
  HelpViewController();
  ~HelpViewController() override;

  void doShowWindow();
  void btnOkPressed();
  void btnKnowledgeBasPressed();
  void btnForumPressed();
  void btnSupportCentrePressed();

  QDialog* aboutPanel();
  const Ui::HelpView& ui();

  // Hands the page's address to the desktop's browser without waiting for it, and logs whether
  // the desktop took it. The panel that asked stays open.
  static void openPage(Common::MakerPage page);
  // Company name + " " + product name, the title of both panels.
  static QString panelTitle();

 private:
  void loadWindow();
  std::unique_ptr<QDialog> panel_;
  std::unique_ptr<Ui::HelpView> ui_;
};

}  // namespace gw
