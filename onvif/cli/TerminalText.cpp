/*
 * Converts to UTF-8 for the shared escaper, then back.
 */
#include "TerminalText.h"

#include "platform/TerminalText.h"

namespace gw::onvif {

QString terminalText(const QString& text) {
  return QString::fromStdString(escapeForTerminal(text.toStdString()));
}

}  // namespace gw::onvif
