#pragma once
// How the program's controls look to assistive technology (a screen reader over AT-SPI), where
// Qt's own description falls short:
// - a check box, radio button or checkable push button that a screen reader toggles is clicked,
//   exactly as by mouse or keyboard: Qt's own "Toggle" only flips the state, and the program
//   acts on clicks (a toggled segment or record-type box that only flipped did nothing and could
//   leave two boxes checked);
// - a top-level window made of a plain widget (the floating panels, the camera list) has the
//   window role (dialog for a dialog), not "filler";
// - the application carries its product name, not the lower-case program name that settings
//   paths depend on;
// - the controls Qt adds by itself have a tooltip, as every other control: a message box's
//   standard buttons (OK, Cancel, ...), a tab bar's scroll arrows, the parts of Qt's own file
//   chooser.
#include <QString>

class QAbstractButton;
class QLabel;

namespace gw {

// Once, after the application object exists (before the first window is shown).
void installAccessibility(const QString& applicationName);

// A label whose text is a state ("Recording", "Camera is connected"): a screen reader reads the
// text itself, with `about` ("Recording status") as its description.
void exposeStatusText(QLabel* label, const QString& about);

// A push button that is not checkable but shows an on or off look (the alarm button, the
// current layout's button): a screen reader reads it as checked while it looks on.
void setShownOn(QAbstractButton* button, bool on);

// `text` as it reads without its keyboard mnemonic: "Sto&p" → "Stop", "R&&D" → "R&D".
QString withoutMnemonic(const QString& text);

}  // namespace gw
