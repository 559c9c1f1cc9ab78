/*
 * Draws camera rows through one shared cell, which holds the values of a single row at a time. For
 * each row paint() runs willDisplayCell to fill the fields, createCells() copies them into
 * ownText_ and the part cells, and drawInteriorWithFrame() draws from those copies. A field set
 * after createCells() therefore stays invisible until that method runs again. The frame methods
 * place both text lines relative to the picture's frame, so a change to the picture's size moves
 * the text too.
 */
#include "cameralist/MyParentImageText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace gw {

MyParentImageText::MyParentImageText(QObject* parent) : QStyledItemDelegate(parent), font_(QApplication::font()) {}

void MyParentImageText::createCells() {
  setImage(image_);
  ensureChildCellCreated();
  ownText_ = parentText_;
  childCell_->text = childText_;
}

void MyParentImageText::setImage(const std::optional<QPixmap>& image) {
  // An existing image cell keeps the view and background it was made with; only its picture is
  // replaced, also by an empty one.
  if (!imageCell_) imageCell_ = ImageCell{std::nullopt, controlView_, background_};
  imageCell_->image = image;
}

void MyParentImageText::ensureChildCellCreated() {
  if (childCell_) return;
  childCell_ = TextCell{QString(), QColor(Qt::gray), false, controlView_, background_};
}

double MyParentImageText::firstLineHeight() const { return QFontMetricsF(font_).height(); }

QRectF MyParentImageText::parentImageFrameForInteriorFrame(const QRectF& f) const {
  // The 8 pixel margin applies above and below: a row 56 high at 0,0 gives a height of 40, a width
  // of 64 and a picture frame from 8,8.
  const float h = float(f.height()) - 16.0f;
  const float w = std::ceil(h * 1.6f);
  return QRectF(float(f.x()) + 8.0f, float(f.y()) + 8.0f, w, h);
}

QRectF MyParentImageText::parentTitleFrameForInteriorFrame(const QRectF& f) const {
  const QRectF p = parentImageFrameForInteriorFrame(f);
  const float left = float(p.x()) + float(p.width()) + 4.0f;
  const double height = firstLineHeight();
  const float middle = float(p.y()) + float(p.height()) * 0.5f;
  // In that same row the middle is 28, so a font height of 15 gives a top of 9 and the line ends
  // at 24, 4 pixels above the middle.
  const double top = std::floor(double(middle) - height - 4.0);
  return QRectF(left, top, float(f.x()) + float(f.width()) - left, height);
}

QRectF MyParentImageText::childCellFrameForInteriorFrame(const QRectF& f) const {
  const QRectF p = parentImageFrameForInteriorFrame(f);
  const float left = float(p.x()) + float(p.width()) + 4.0f;
  const float top = std::floor(float(p.y()) + float(p.height()) * 0.5f);
  return QRectF(left, top, float(f.x()) + float(f.width()) - left, 25.0);
}

void MyParentImageText::drawInteriorWithFrame(const QRectF& frame, QPainter* painter, bool selected,
                                              const QPalette& palette) const {
  painter->save();
  if (imageCell_ && imageCell_->image && !imageCell_->image->isNull()) {
    const QRectF p = parentImageFrameForInteriorFrame(frame);
    // The picture keeps its proportions and is centred in the frame: 640 by 480 in a frame of 64
    // by 40 becomes about 53 by 40, with some 5 pixels free on each side.
    const QSizeF fitted = QSizeF(imageCell_->image->size()).scaled(p.size(), Qt::KeepAspectRatio);
    const QRectF target(p.center().x() - fitted.width() / 2, p.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, *imageCell_->image, QRectF(imageCell_->image->rect()));
  }
  painter->setFont(font_);
  if (childCell_) {
    // The second line keeps its own colour in a selected row; only the first line changes to the
    // highlight colour.
    painter->setPen(childCell_->textColor);
    painter->drawText(childCellFrameForInteriorFrame(frame), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      childCell_->text);
  }
  painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  painter->drawText(parentTitleFrameForInteriorFrame(frame), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    ownText_);
  painter->restore();
}

std::unique_ptr<MyParentImageText> MyParentImageText::copyWithZone() const {
  // The copy gets the same QObject parent, so a parent, if there is one, must outlive the returned
  // pointer or both would delete the copy.
  auto copy = std::make_unique<MyParentImageText>(parent());
  // Building from the raw characters forces a new buffer, where plain assignment would share it
  // until one side changes.
  copy->parentText_ = QString(parentText_.constData(), parentText_.size());
  copy->childText_ = QString(childText_.constData(), childText_.size());
  if (image_) copy->image_ = image_->copy();
  if (imageCell_) {
    copy->imageCell_ = *imageCell_;
    if (imageCell_->image) copy->imageCell_->image = imageCell_->image->copy();
  }
  if (childCell_) {
    copy->childCell_ = *childCell_;
    copy->childCell_->text = QString(childCell_->text.constData(), childCell_->text.size());
  }
  copy->ownText_ = ownText_;
  copy->controlView_ = controlView_;
  copy->background_ = background_;
  copy->font_ = font_;
  copy->willDisplayCell = willDisplayCell;
  return copy;
}

void MyParentImageText::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Painting prepares the shared cell for the row, as the list does before drawing each row.
  auto* self = const_cast<MyParentImageText*>(this);
  if (!controlView_) self->controlView_ = const_cast<QWidget*>(option.widget);
  self->font_ = option.font;
  // This must come before createCells(), or the row would be drawn with the values of the row
  // painted before it.
  if (willDisplayCell) willDisplayCell(*self, index.row());
  self->createCells();
  QStyleOptionViewItem background = option;
  // The style is left to draw the background and the selection; a text or icon in the option would
  // show beneath the cell's own drawing.
  background.text.clear();
  background.icon = QIcon();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
  drawInteriorWithFrame(option.rect, painter, option.state & QStyle::State_Selected, option.palette);
}

QSize MyParentImageText::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width() > 0 ? option.rect.width() : 200, kRowHeight);
}

}  // namespace gw
