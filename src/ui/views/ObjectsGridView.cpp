/*
 * Paints each cell of the object grid: a square holding the object's picture over a checkerboard,
 * or a grey frame when there is no picture, with the object's ID centred underneath. The cell size
 * is set once at construction from the widget's font. Pictures come from the TObjectPictures given
 * to setPictures and are looked up by the file position the model reports for the row.
 * setStoresAlpha decides whether partial alpha is drawn as it is or as a save would store it.
 */
#include "ui/views/ObjectsGridView.h"

#include <QPainter>
#include <algorithm>

#include "ui/views/ObjectPictures.h"
#include "ui/views/ObjectsGridModel.h"
#include "ui/views/SpritePainting.h"

namespace tess {

namespace {

// Wide enough for the highest object ID (65,535).
const QString kWidestId = QStringLiteral("000000");
const QColor kNothingFrame(0xA0, 0xA0, 0xA0);

}  // namespace

TObjectsGridView::TObjectsGridView(QWidget* parent) : TCellGridView(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setKeepInView(TKeepInView::Current);
  const QFontMetrics metrics(font());
  // The width is the square or the widest ID text, whichever is wider, plus side margins. The
  // height stacks margin, square, a 2-pixel gap, one text line and margin; paintCell starts the
  // text at square.bottom() + 3, and since QRect's bottom is inclusive that is the same 2-pixel
  // gap.
  setCellSize(QSize(std::max(kSquare, metrics.horizontalAdvance(kWidestId)) + 2 * kMargin,
                    kMargin + kSquare + 2 + metrics.height() + kMargin));
}

void TObjectsGridView::setPictures(TObjectPictures* pictures) {
  FPictures = pictures;
  viewport()->update();
}

TObjectsGridModel* TObjectsGridView::gridModel() const {
  return qobject_cast<TObjectsGridModel*>(model());
}

void TObjectsGridView::setStoresAlpha(bool stores) {
  if (stores == FStoresAlpha) return;
  FStoresAlpha = stores;
  viewport()->update();
}

QRect TObjectsGridView::pictureTarget(const QSize& size) {
  QSize shown = size;
  // A picture that fits keeps its size, e.g. 32x48 goes at (16, 8); a 128x64 one scales to 64x32
  // and goes at (0, 16).
  if (shown.width() > kSquare || shown.height() > kSquare) {
    shown = size.scaled(kSquare, kSquare, Qt::KeepAspectRatio);
    // A very thin picture can scale to zero, e.g. 1000x1 gives 64x0; it is kept at least one pixel
    // each way.
    shown = shown.expandedTo(QSize(1, 1));
  }
  return QRect(QPoint((kSquare - shown.width()) / 2, (kSquare - shown.height()) / 2), shown);
}

void TObjectsGridView::paintCell(QPainter& painter, const QModelIndex& index, const QRect& cell) {
  const TObjectsGridModel* const rows = gridModel();
  if (!rows) return;
  const std::optional<std::size_t> object = rows->objectAt(index.row());
  const std::optional<std::uint32_t> id = rows->idAt(index.row());
  if (!object || !id) return;
  // The square is centred across the cell and sits kMargin below its top.
  const QRect square(cell.left() + (cell.width() - kSquare) / 2, cell.top() + kMargin, kSquare,
                     kSquare);
  const std::shared_ptr<const TBitmap32> picture =
      FPictures ? FPictures->gridPicture(*object) : nullptr;
  if (picture) {
    const QRect target =
        pictureTarget(QSize(picture->Width(), picture->Height())).translated(square.topLeft());
    paintCheckerboard(painter, target);
    drawBitmapSharp(painter, target, *picture, FStoresAlpha);
  } else {
    painter.setPen(kNothingFrame);
    painter.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel because drawRect with a 1-pixel pen covers width + 1
    // columns and height + 1 rows.
    painter.drawRect(square.adjusted(0, 0, -1, -1));
  }
  painter.setPen(palette().color(QPalette::Text));
  const QRect text(cell.left(), square.bottom() + 3, cell.width(), painter.fontMetrics().height());
  painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QString::number(*id));
}

}  // namespace tess
