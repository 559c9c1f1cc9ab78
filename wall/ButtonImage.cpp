/*
 * Sets a button's icon from a resource image and derives its on state from the same image name, so
 * what is seen and what is reported change together.
 */
#include "wall/ButtonImage.h"

#include "platform/Accessibility.h"
#include "platform/ResourceFolder.h"

#include <QByteArray>
#include <QIcon>
#include <QPushButton>

namespace gw {

QString resourceImage(const char* name) { return resourcePath(QString::fromLatin1(name)); }

void setButtonImage(QPushButton* button, const char* image) {
  if (!button) return;
  button->setIcon(QIcon(resourceImage(image)));
  button->setProperty("imageName", QString::fromLatin1(image));
  setShownOn(button, QByteArray(image).contains("_Clicked"));
}

}  // namespace gw
