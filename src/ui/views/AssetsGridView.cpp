/*
 * Draws each cell of the assets grid. It asks the model for the row's ID and sheet, decodes the
 * sprite through the store, centres it in a kSquare square and writes the ID below. A failed
 * decode records the sheet's first ID in FUnreadable, so the other cells of that sheet skip the
 * store. setStore empties that set and repaints. The selection override replaces the base class's
 * anchor and rubber-band rules with one run of rows.
 */
#include "ui/views/AssetsGridView.h"

#include <QPainter>
#include <algorithm>
#include <string>

#include "assets/assetStore.h"
#include "bitmap/TBitmap32.h"
#include "ui/views/AssetsGridModel.h"
#include "ui/views/SpritePainting.h"

namespace tess {

namespace {

// Wide enough for the highest sprite ID a catalog may name.
const QString kWidestId = QStringLiteral("0000000000");
const QColor kUnreadable(0xD0, 0x20, 0x20);

}  // namespace

TAssetsGridView::TAssetsGridView(QWidget* parent) : TCellGridView(parent) {
  setDragDropMode(QAbstractItemView::DragOnly);
  setDragEnabled(true);
  setDefaultDropAction(Qt::CopyAction);
  // Keeps the current sprite in view when the columns change.
  setKeepInView(TKeepInView::Current);
  const QFontMetrics metrics(font());
  // The width fits either a full square or the widest ID, whichever is larger, plus margins. The
  // height stacks a margin, the square, a 2-pixel gap, one line of text and a margin.
  setCellSize(QSize(std::max(kSquare, metrics.horizontalAdvance(kWidestId)) + 2 * kMargin,
                    kMargin + kSquare + 2 + metrics.height() + kMargin));
}

void TAssetsGridView::setStore(assets::TAssetStore* store) {
  FStore = store;
  FUnreadable.clear();
  viewport()->update();
}

TAssetsGridModel* TAssetsGridView::gridModel() const {
  return qobject_cast<TAssetsGridModel*>(model());
}

void TAssetsGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  // Whatever the corners of the press and the release touch, the rows between them in row order:
  // sprites are picked in ID order, as they will be appended.
  const QRect area = rect.normalized();
  const QPoint corners[] = {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()};
  int first = -1;
  int last = -1;
  for (const QPoint& corner : corners) {
    const int row = rowAt(corner);
    // A corner that is off every cell (past the last row, or right of the columns) adds nothing.
    // When no corner lands on a row, the empty selection is still applied with `command`.
    if (row < 0) continue;
    first = first < 0 ? row : std::min(first, row);
    last = std::max(last, row);
  }
  QItemSelection selection;
  if (first >= 0) {
    // One range covers everything between, including cells outside the band. With 4 columns, a
    // band over columns 1–2 of the first two lines has corners on rows 1, 2, 5 and 6, and it
    // selects rows 1 to 6.
    selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
  }
  selectionModel()->select(selection, command);
}

void TAssetsGridView::paintCell(QPainter& painter, const QModelIndex& index, const QRect& cell) {
  const TAssetsGridModel* const rows = gridModel();
  if (!rows) return;
  const int row = index.row();
  const std::optional<std::int64_t> id = rows->idAt(row);
  const assets::TSheetEntry* const sheet = rows->sheetAt(row);
  if (!id || !sheet) return;
  const QRect square(cell.left() + (cell.width() - kSquare) / 2, cell.top() + kMargin, kSquare,
                     kSquare);
  TBitmap32 sprite;
  bool shown = false;
  if (FStore && !FUnreadable.contains(sheet->firstId)) {
    std::string reason;
    shown = FStore->spriteImage(*id, sprite, reason);
    // Keyed by the sheet's first ID, so every cell of that sheet falls back to the crossed frame
    // without another decode.
    if (!shown) FUnreadable.insert(sheet->firstId);
  }
  if (shown) {
    // A 32x32 sprite lands 16 pixels in from each side of the 64-pixel square.
    const QRect target(square.left() + (kSquare - sprite.Width()) / 2,
                       square.top() + (kSquare - sprite.Height()) / 2, sprite.Width(),
                       sprite.Height());
    paintCheckerboard(painter, target);
    drawBitmapSharp(painter, target, sprite);
  } else {
    painter.setPen(QPen(kUnreadable, 1));
    painter.setBrush(Qt::NoBrush);
    // With a 1-pixel pen, drawRect covers one pixel past the right and bottom edges, so the frame
    // is shrunk to stay inside the square.
    const QRect frame = square.adjusted(0, 0, -1, -1);
    painter.drawRect(frame);
    painter.drawLine(frame.topLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomLeft());
  }
  painter.setPen(palette().color(QPalette::Text));
  // square.bottom() is the square's last pixel row, so +3 leaves the 2-pixel gap that the cell
  // height allows for.
  const QRect text(cell.left(), square.bottom() + 3, cell.width(), painter.fontMetrics().height());
  painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QString::number(*id));
}

}  // namespace tess
