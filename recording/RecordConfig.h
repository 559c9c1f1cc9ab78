#pragma once
// The recording settings window: the recording folder, the maximum file size, the reserved
// disk space and the alarm recording time. The fields are filled from the settings store
// once, when the window is first shown; confirming checks the values and stores them.
//
// Main thread only. One controller per process, made by the wall on first use.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QFileDialog;
class QMessageBox;

namespace Ui {
class RecordConfigController;
}

namespace gw {

class PanelWindow;

class RecordConfig : public QObject {
  Q_OBJECT
 public:
  // The largest maximum file size the size watch can count in bytes (signed 32 bits).
  static constexpr int kLargestMaxSize = 2047;
  static constexpr int kShortestAlarmTime = 5;
  static constexpr int kLongestAlarmTime = 86400;

  RecordConfig();
  ~RecordConfig() override;

  void doShowWindow();
  void btnChangePressed();
  void btnOkPressed();
  void btnClosePressed();
  void btnLimitSizePressed() {}  // the boxes are read on confirmation only
  void btnStopRecPressed() {}
  // The window is closing, whichever way: a modal run ends with 1, windowClosing is emitted.
  void closeWin();

  // The integer at the start of a field's text: blanks skipped, an optional sign, the digits
  // up to the first other character; 0 when the text does not start with a number. Values
  // beyond the int range saturate.
  static int integerValue(const QString& text);
  // Whether a file can be created in `folder` (it exists, is a folder, and takes a file).
  static bool canWriteInto(const QString& folder);

  bool isWindowLoaded() const { return window_ != nullptr; }
  PanelWindow* recordConfigPanel() const { return window_.get(); }
  const Ui::RecordConfigController& ui() const { return *ui_; }
  // The open folder chooser and the alert on screen, if any.
  QFileDialog* directoryChooser() const;
  QMessageBox* alert() const;

 signals:
  // The window closes; the wall that opened it gives its settings button the regular image.
  void windowClosing();

 private:
  void loadWindow();
  void awakeFromNib();
  void showAlert(const QString& title, const QString& message);
  void directoryChosen(QFileDialog* panel);

  std::unique_ptr<PanelWindow> window_;
  std::unique_ptr<Ui::RecordConfigController> ui_;
  QPointer<QFileDialog> chooser_;
  QPointer<QMessageBox> alert_;
};

}  // namespace gw
