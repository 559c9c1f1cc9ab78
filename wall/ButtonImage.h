#pragma once
// The wall's buttons wear images from the resource folder; an image whose name has "_Clicked"
// in it is the look of a button that is on (the armed alarm, the current layout), which a
// screen reader hears as checked. Main thread only.
#include <QString>

class QPushButton;

namespace gw {

// The path of an image of the resource folder ("play_regular.png").
QString resourceImage(const char* name);

// Gives the button the image and remembers its name in the "imageName" property (what tests and
// the accessibility checks read back). A null button is left alone.
void setButtonImage(QPushButton* button, const char* image);

}  // namespace gw
