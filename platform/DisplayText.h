#pragma once
// Outside text (a camera's name, location or model) as a window shows it: without control
// characters and without the bidirectional marks, embeddings, overrides and isolates that
// would make a name read as something else. Line breaks, tabs and the line and paragraph
// separators become spaces; every other such character is left out.
#include <QString>

namespace gw {

QString displayText(const QString& text);

}  // namespace gw
