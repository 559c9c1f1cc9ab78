/*
 * An empty problem text means the address passes; any other text becomes the alert's message and
 * refuses it.
 */
#include "cameralist/panels/StreamAddressField.h"

#include "search/Alert.h"

namespace gw {

bool acceptStreamAddress(QWidget* parent, const QString& text, StreamField field) {
  const QString problem = streamAddressProblem(text, field);
  if (problem.isEmpty()) return true;
  openAlert(parent, alertTitle(), problem);
  return false;
}

}  // namespace gw
