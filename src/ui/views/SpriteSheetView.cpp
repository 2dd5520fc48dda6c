/*
 * Paints the sprite list as a grid of zoomable cells and answers tooltips with the ID under the
 * pointer. setCellZoom reapplies the size from cellSizeFor. beginPaint reads the alpha setting
 * once, and paintCell then draws each sprite through the shared painting helpers, or an empty
 * frame.
 */
#include "ui/views/SpriteSheetView.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "sprite/TSprite.h"
#include "ui/views/SpriteListModel.h"
#include "ui/views/SpritePainting.h"

namespace tess {

namespace {

// Wide enough for the ID of the last sprite a file can hold at its 32-bit count.
const QString kWidestId = QStringLiteral("0000000");

const QColor kEmptyFrame(0xA0, 0xA0, 0xA0);

}  // namespace

TSpriteSheetView::TSpriteSheetView(QWidget* parent) : TCellGridView(parent) {
  viewport()->setMouseTracking(true);
  setKeepInView(TKeepInView::FirstShown);
  setCellSize(cellSizeFor(FZoom));
}

QSize TSpriteSheetView::cellSizeFor(int zoom) const {
  const QFontMetrics metrics(font());
  const int side = kSpriteSide * zoom;
  // Width fits the wider of the square and the widest ID. Height stacks margin, square, a 2 px
  // gap, one text line and margin: at zoom 2 that is 74 plus the font height.
  return QSize(std::max(side, metrics.horizontalAdvance(kWidestId)) + 2 * kMargin,
               kMargin + side + 2 + metrics.height() + kMargin);
}

void TSpriteSheetView::setCellZoom(int zoom) {
  // 3 and above give 4, 2 gives 2, and anything lower, 0 or negative included, gives 1.
  const int chosen = zoom >= 3 ? 4 : (zoom >= 2 ? 2 : 1);
  if (chosen == FZoom) return;
  const QModelIndex keep = currentIndex();
  FZoom = chosen;
  setCellSize(cellSizeFor(FZoom));
  if (keep.isValid()) scrollTo(keep);
  viewport()->update();
}

bool TSpriteSheetView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    const TSprite* sprite = row >= 0 ? spriteOf(model()->index(row, 0, rootIndex())) : nullptr;
    if (sprite) {
      QToolTip::showText(help->globalPos(), QStringLiteral("ID %1").arg(sprite->ID()), viewport(),
                         visualRect(model()->index(row, 0, rootIndex())));
    } else {
      QToolTip::hideText();
    }
    // Every tooltip event is consumed here, so the base view never shows its own.
    return true;
  }
  return TCellGridView::viewportEvent(event);
}

void TSpriteSheetView::beginPaint() {
  // Read once per paint from the model's first row, so every cell of that paint uses the same
  // setting.
  FStoresAlpha = storesAlphaOf(model()->index(0, 0, rootIndex()));
}

void TSpriteSheetView::paintCell(QPainter& painter, const QModelIndex& index, const QRect& cell) {
  const int side = kSpriteSide * FZoom;
  const QRect square(cell.left() + (cell.width() - side) / 2, cell.top() + kMargin, side, side);
  const TSprite* sprite = spriteOf(index);
  if (sprite && !sprite->isDUmmy && sprite->hasImage()) {
    paintCheckerboard(painter, square);
    drawBitmapSharp(painter, square, *sprite->image(), FStoresAlpha);
  } else {
    painter.setPen(kEmptyFrame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square.adjusted(0, 0, -1, -1));
  }
  if (sprite) {
    painter.setPen(palette().color(QPalette::Text));
    // square.bottom() is top + side - 1, so + 3 starts the ID at top + side + 2, just past the 2
    // px gap cellSizeFor reserves.
    const QRect text(cell.left(), square.bottom() + 3, cell.width(),
                     painter.fontMetrics().height());
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QString::number(sprite->ID()));
  }
}

}  // namespace tess
