#pragma once
// One row of the camera list as it is drawn: the picture, the first line (the camera name)
// and the second line (the status text).
#include <QPixmap>
#include <QString>

#include <optional>

namespace gw {

class MyData {
 public:
  // Reads the picture from the path; a path that does not load as an image leaves the row
  // without a picture.
  static MyData initWithParentImagePath(const QString& path, const QString& parentText, const QString& childText);

  const QString& nsStringParentText() const { return parentText_; }
  void setNsStringParentText(const QString& text) { parentText_ = text; }
  const QString& nsStringChildText() const { return childText_; }
  void setNsStringChildText(const QString& text) { childText_ = text; }
  const std::optional<QPixmap>& nsParentImageObj() const { return image_; }
  void setNsParentImageObj(const std::optional<QPixmap>& image) { image_ = image; }

 private:
  QString parentText_;
  QString childText_;
  std::optional<QPixmap> image_;
};

}  // namespace gw
