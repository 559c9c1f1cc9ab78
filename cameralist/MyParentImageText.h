#pragma once
// The one cell that draws every row of the camera list: a 16:10 picture on the left, the first
// line ending just above the middle of the picture, and a grey second line from the middle
// down. The cell is never edited.
//
// The list copies a row's values into the cell before the row is drawn (willDisplayCell), then
// the cell prepares its two part cells (createCells) and draws. Main thread only.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

namespace gw {

class MyParentImageText : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // The part cell that draws the picture.
  struct ImageCell {
    std::optional<QPixmap> image;
    QPointer<QWidget> controlView;
    QColor background;
  };
  // The part cell that draws the second line.
  struct TextCell {
    QString text;
    QColor textColor;
    bool editable = false;
    QPointer<QWidget> controlView;
    QColor background;
  };

  explicit MyParentImageText(QObject* parent = nullptr);

  // Fields.
  const QString& nsStringParentText() const { return parentText_; }
  void setNsStringParentText(const QString& t) { parentText_ = t; }
  const QString& nsStringChildText() const { return childText_; }
  void setNsStringChildText(const QString& t) { childText_ = t; }
  const std::optional<QPixmap>& nsParentImageObj() const { return image_; }
  void setNsParentImageObj(const std::optional<QPixmap>& image) { image_ = image; }
  const std::optional<ImageCell>& nsImageCellObj() const { return imageCell_; }
  void setNsImageCellObj(const std::optional<ImageCell>& cell) { imageCell_ = cell; }
  const std::optional<TextCell>& nsChildTextFieldObj() const { return childCell_; }
  void setNsChildTextFieldObj(const std::optional<TextCell>& cell) { childCell_ = cell; }

  // The cell's own text (the first line) and where it draws.
  const QString& text() const { return ownText_; }
  void setControlView(QWidget* view) { controlView_ = view; }
  QWidget* controlView() const { return controlView_; }
  void setBackground(const QColor& c) { background_ = c; }
  void setFont(const QFont& f) { font_ = f; }
  const QFont& font() const { return font_; }
  bool isEditable() const { return false; }

  void createCells();
  void setImage(const std::optional<QPixmap>& image);
  void ensureChildCellCreated();

  // The natural height of the first line in the cell's font.
  double firstLineHeight() const;
  QRectF parentImageFrameForInteriorFrame(const QRectF& f) const;
  QRectF parentTitleFrameForInteriorFrame(const QRectF& f) const;
  QRectF childCellFrameForInteriorFrame(const QRectF& f) const;
  void drawInteriorWithFrame(const QRectF& frame, QPainter* painter, bool selected, const QPalette& palette) const;

  // A copy that shares nothing with this cell.
  std::unique_ptr<MyParentImageText> copyWithZone() const;

  // Filled in by the list: copies row `row`'s first line, second line and picture into the cell.
  std::function<void(MyParentImageText& cell, int row)> willDisplayCell;

  static constexpr int kRowHeight = 56;

  // QStyledItemDelegate.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
  bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
    return false;
  }

 private:
  QString parentText_;
  QString childText_;
  std::optional<QPixmap> image_;
  std::optional<ImageCell> imageCell_;
  std::optional<TextCell> childCell_;
  QString ownText_;
  QPointer<QWidget> controlView_;
  QColor background_;
  QFont font_;
};

}  // namespace gw
