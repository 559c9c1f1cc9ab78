#pragma once
// A form's stream address field: the check (settings/StreamAddressCheck.h) with its alert.
#include "settings/StreamAddressCheck.h"

#include <QString>

class QWidget;

namespace gw {

// True when `text` may be stored; otherwise opens the alert with the problem over `parent`.
bool acceptStreamAddress(QWidget* parent, const QString& text, StreamField field = StreamField::Main);

}  // namespace gw
