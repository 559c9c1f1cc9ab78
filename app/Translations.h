#pragma once
// The windows in the user's language: the program's translation (gridwatch_<language>.qm in the
// resource folder's translations/) and Qt's own (its standard buttons and dialogs), chosen by
// the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). Without a translation for it, English.
#include <QLocale>
#include <QString>

namespace gw {

// Installs the translations for `locale` from `folder` into the application (which must exist);
// true when the program's own was found. Once per process.
bool loadTranslations(const QLocale& locale, const QString& folder);

}  // namespace gw
