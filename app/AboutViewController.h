#pragma once
// The About panel: the program's picture and buttons that open the maker's home page and its
// Facebook and Twitter pages. The application controller owns it, built on first use. Main
// thread only.
#include <QObject>

#include <memory>

class QDialog;
class QPushButton;

namespace Ui {
class AboutView;
}

namespace gw {

class AboutViewController : public QObject {
  Q_OBJECT
 public:
  AboutViewController();
  ~AboutViewController() override;

  void doShowWindow();
  void btnOkPressed();
  void btnFindOutPressed();
  void btnFaceBookPressed();
  void btnTwitterPressed();

  QDialog* aboutPanel();
  QPushButton* TwitterLink();
  QPushButton* faceBookLink();

 private:
  void loadWindow();
  std::unique_ptr<QDialog> panel_;
  std::unique_ptr<Ui::AboutView> ui_;
};

}  // namespace gw
