/*
 * Builds one list row from two texts and a picture file, which is read during the call.
 */
#include "cameralist/MyData.h"

namespace gw {

MyData MyData::initWithParentImagePath(const QString& path, const QString& parentText, const QString& childText) {
  MyData d;
  d.parentText_ = parentText;
  d.childText_ = childText;
  QPixmap picture;
  if (!path.isEmpty() && picture.load(path)) d.image_ = picture;
  return d;
}

}  // namespace gw
