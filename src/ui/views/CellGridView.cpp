/*
 * Lays a list model's rows out as a grid by arithmetic alone. The column count is the viewport
 * width divided by the cell width, and the scroll bar's value is the vertical offset in content
 * pixels. rowAt and cellRect convert between points and rows; hit tests, keys, selection,
 * scrolling and painting all go through them. Model signals and size changes rerun
 * updateGeometries, which sizes the scroll range from the line count. A subclass must set a cell
 * size, since the default is 1x1, and must supply paintCell.
 */
#include "ui/views/CellGridView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cstdint>

#include "ui/views/SpriteDelegate.h"
#include "ui/views/SpritePainting.h"

namespace tess {

TCellGridView::TCellGridView(QWidget* parent) : QAbstractItemView(parent) {
  // ExtendedSelection routes clicks, shift-clicks, keys and rubber bands through setSelection.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the vertical bar always shown, the viewport width, and so the column count, does not
  // depend on whether the content overflows.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setAutoScroll(true);
}

void TCellGridView::setModel(QAbstractItemModel* model) {
  // Drops every connection from the old model to this view, including the rowsChanged ones made
  // below, so a replaced model no longer relays it.
  if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
  QAbstractItemView::setModel(model);
  if (!model) return;
  connect(model, &QAbstractItemModel::rowsInserted, this, &TCellGridView::rowsChanged);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &TCellGridView::rowsChanged);
  connect(model, &QAbstractItemModel::modelReset, this, &TCellGridView::rowsChanged);
  connect(model, &QAbstractItemModel::layoutChanged, this, &TCellGridView::rowsChanged);
  // Lays out the scroll range for the new model at once, before any of its signals arrive.
  rowsChanged();
}

void TCellGridView::rowsChanged() {
  updateGeometries();
  viewport()->update();
}

void TCellGridView::setCellSize(const QSize& cell) {
  // Each side is at least 1 pixel because columns, rowAt and the layout divide by them. An
  // unchanged size returns without laying out again.
  const QSize chosen(std::max(1, cell.width()), std::max(1, cell.height()));
  if (chosen == FCell) return;
  FCell = chosen;
  updateGeometries();
  viewport()->update();
}

int TCellGridView::rowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// At least one column, even when the viewport is narrower than a cell. A 300-pixel viewport with
// 72-pixel cells gives 4.
int TCellGridView::columns() const { return std::max(1, viewport()->width() / FCell.width()); }

QRect TCellGridView::cellRect(int row) const {
  const int cols = columns();
  return QRect(QPoint((row % cols) * FCell.width(), (row / cols) * FCell.height()), FCell);
}

int TCellGridView::rowAt(const QPoint& point) const {
  if (point.x() < 0 || point.y() + verticalOffset() < 0) return -1;
  const int cols = columns();
  const int col = point.x() / FCell.width();
  if (col >= cols) return -1;
  const std::int64_t line =
      (static_cast<std::int64_t>(point.y()) + verticalOffset()) / FCell.height();
  const std::int64_t row = line * cols + col;
  return row < rowCount() ? static_cast<int>(row) : -1;
}

QRect TCellGridView::visualRect(const QModelIndex& index) const {
  // An index of another model gets an empty rect. The translation turns content coordinates into
  // viewport ones.
  if (!index.isValid() || index.model() != model()) return {};
  return cellRect(index.row()).translated(0, -verticalOffset());
}

QModelIndex TCellGridView::indexAt(const QPoint& point) const {
  const int row = rowAt(point);
  return row >= 0 ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

int TCellGridView::verticalOffset() const { return verticalScrollBar()->value(); }

void TCellGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const QRect cell = cellRect(index.row());
  const int top = verticalOffset();
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  switch (hint) {
    case PositionAtTop:
      bar->setValue(cell.top());
      break;
    case PositionAtBottom:
      // bottom() + 1 is the pixel just below the cell, since QRect::bottom() is top + height − 1.
      // Values out of range, such as a negative one for the first line, are clamped by the scroll
      // bar.
      bar->setValue(cell.bottom() + 1 - height);
      break;
    case PositionAtCenter:
      bar->setValue(cell.center().y() - height / 2);
      break;
    case EnsureVisible:
      // Scrolls only when the cell sticks out, lining up whichever edge it crosses.
      if (cell.top() < top) {
        bar->setValue(cell.top());
      } else if (cell.bottom() + 1 > top + height) {
        bar->setValue(cell.bottom() + 1 - height);
      }
      break;
  }
  viewport()->update();
}

QModelIndex TCellGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int count = rowCount();
  if (count == 0) return {};
  const QModelIndex current = currentIndex();
  // With no current cell, any key starts at the first row.
  if (!current.isValid()) return model()->index(0, 0, rootIndex());
  const int cols = columns();
  // A page is whole lines in view times the columns. A 350-pixel viewport with 100-pixel cells and
  // 4 columns gives 12 rows.
  const int page = cols * std::max(1, viewport()->height() / FCell.height());
  std::int64_t row = current.row();
  switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
      row -= 1;
      break;
    case MoveRight:
    case MoveNext:
      row += 1;
      break;
    case MoveUp:
      row -= cols;
      break;
    case MoveDown:
      row += cols;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = count - 1;
      break;
    case MovePageUp:
      row -= page;
      break;
    case MovePageDown:
      row += page;
      break;
  }
  // The sum is kept in 64 bits and then clamped, so moves past either end stop at the first or
  // last row. Moving up from row 2 with 4 columns gives −2, which clamps to 0.
  row = std::clamp<std::int64_t>(row, 0, count - 1);
  return model()->index(static_cast<int>(row), 0, rootIndex());
}

std::optional<std::pair<int, int>> TCellGridView::anchorRange(const QRect& rect) const {
  // A click, a shift-click or a key runs from the anchor's cell to the current one (the two
  // opposite corners of `rect`).
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return std::nullopt;
  const QRect area = rect.normalized();
  const QPoint centre = visualRect(current).center();
  const QPoint corners[] = {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()};
  const QPoint opposite[] = {area.bottomRight(), area.bottomLeft(), area.topRight(),
                             area.topLeft()};
  int nearest = 0;
  for (int k = 1; k < 4; ++k) {
    // The corner nearest the current cell's centre is taken to be the one in the current cell; the
    // opposite corner then marks the anchor.
    if ((corners[k] - centre).manhattanLength() < (corners[nearest] - centre).manhattanLength()) {
      nearest = k;
    }
  }
  const int anchor = rowAt(opposite[nearest]);
  // If that nearest corner is not in the current cell, `rect` is a rubber band and not an anchor
  // range. Example: with the current cell at row 6, a rect from inside row 1 to inside row 6 gives
  // (1, 6).
  if (anchor < 0 || rowAt(corners[nearest]) != current.row()) return std::nullopt;
  return std::pair(std::min(anchor, current.row()), std::max(anchor, current.row()));
}

void TCellGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  QItemSelection selection;
  // What lies between the anchor and the current cell in row order is selected, as in the list.
  if (const auto rows = anchorRange(rect)) {
    selection.select(model()->index(rows->first, 0, rootIndex()),
                     model()->index(rows->second, 0, rootIndex()));
    selectionModel()->select(selection, command);
    return;
  }
  // A rubber band: every cell it touches.
  const QRect area = rect.normalized();
  const int count = rowCount();
  const int cols = columns();
  // The columns the band spans are clamped into the grid; the test below drops a band lying wholly
  // left or right of the columns.
  const int firstCol = std::clamp(area.left() / FCell.width(), 0, cols - 1);
  const int lastCol = std::clamp(area.right() / FCell.width(), 0, cols - 1);
  const std::int64_t firstLine =
      std::max<std::int64_t>(0, (area.top() + verticalOffset()) / FCell.height());
  const std::int64_t lastLine =
      (static_cast<std::int64_t>(area.bottom()) + verticalOffset()) / FCell.height();
  if (area.right() >= 0 && area.left() < cols * FCell.width()) {
    for (std::int64_t line = firstLine; line <= lastLine; ++line) {
      const std::int64_t first = line * cols + firstCol;
      const std::int64_t last = std::min<std::int64_t>(line * cols + lastCol, count - 1);
      // Every later line starts further on, so the loop ends at the first line starting past the
      // last row.
      if (first >= count) break;
      selection.select(model()->index(static_cast<int>(first), 0, rootIndex()),
                       model()->index(static_cast<int>(last), 0, rootIndex()));
    }
  }
  selectionModel()->select(selection, command);
}

QRegion TCellGridView::visualRegionForSelection(const QItemSelection& selection) const {
  // Only the visible part of each range matters, so a range over a million rows costs a screenful.
  const int cols = columns();
  const int firstVisible = (verticalOffset() / FCell.height()) * cols;
  const int lastVisible =
      ((verticalOffset() + viewport()->height()) / FCell.height() + 1) * cols - 1;
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    const int first = std::max(range.top(), firstVisible);
    const int last = std::min(range.bottom(), lastVisible);
    for (int row = first; row <= last; ++row) {
      region += cellRect(row).translated(0, -verticalOffset());
    }
  }
  return region;
}

void TCellGridView::updateGeometries() {
  // Lines are rounded up, so 10 rows in 4 columns take 3 lines.
  const std::int64_t lines = (static_cast<std::int64_t>(rowCount()) + columns() - 1) / columns();
  const std::int64_t content = lines * FCell.height();
  const std::int64_t range = std::max<std::int64_t>(0, content - viewport()->height());
  QScrollBar* bar = verticalScrollBar();
  // The range is capped at INT32_MAX because the scroll bar holds an int.
  bar->setRange(0, static_cast<int>(std::min<std::int64_t>(range, INT32_MAX)));
  bar->setSingleStep(FCell.height());
  // One page scroll moves at least one cell.
  bar->setPageStep(std::max(FCell.height(), viewport()->height()));
  // Recorded so that resizeEvent can read the column count from before the width changed.
  FLaidColumns = columns();
  QAbstractItemView::updateGeometries();
}

void TCellGridView::resizeEvent(QResizeEvent* event) {
  // In Current mode the current cell is remembered before the resize and scrolled back into view
  // after the new layout.
  if (FKeep == TKeepInView::Current) {
    const QModelIndex keep = currentIndex();
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
    if (keep.isValid()) scrollTo(keep);
    return;
  }
  // The first cell in view stays in view: with another number of columns its line moves.
  const std::int64_t firstShown =
      FLaidColumns > 0 ? static_cast<std::int64_t>(verticalOffset() / FCell.height()) * FLaidColumns
                       : 0;
  QAbstractItemView::resizeEvent(event);
  updateGeometries();
  // Row 0 needs no scroll, and a row past the end has nowhere to go.
  if (firstShown > 0 && firstShown < rowCount()) {
    verticalScrollBar()->setValue(cellRect(static_cast<int>(firstShown)).top());
  }
}

void TCellGridView::mousePressEvent(QMouseEvent* event) {
  // The signal is sent before the check below, so right presses emit it too.
  emit mouseDown(event->button(), event->position().toPoint());
  // As in the list, the right button leaves the selection alone for the context menu.
  if (event->button() == Qt::RightButton) {
    // Accepting without the base handler leaves the current cell and the selection unchanged.
    event->accept();
    return;
  }
  QAbstractItemView::mousePressEvent(event);
}

void TCellGridView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect dirty = event->rect();
  const QPalette& colours = palette();
  // Filling the whole dirty area first leaves cells past the last row, and an empty view, blank.
  painter.fillRect(dirty, colours.color(QPalette::Base));
  const int count = rowCount();
  if (!model() || count == 0) return;
  beginPaint();
  painter.setFont(font());
  const int cols = columns();
  const int offset = verticalOffset();
  // Only the lines crossing the dirty rectangle are visited, turned into content lines by adding
  // the offset.
  const std::int64_t firstLine = (static_cast<std::int64_t>(dirty.top()) + offset) / FCell.height();
  const std::int64_t lastLine =
      (static_cast<std::int64_t>(dirty.bottom()) + offset) / FCell.height();
  const QItemSelectionModel* const selection = selectionModel();
  const QModelIndex current = currentIndex();
  const bool focused = hasFocus();
  for (std::int64_t line = firstLine; line <= lastLine; ++line) {
    for (int col = 0; col < cols; ++col) {
      const std::int64_t row64 = line * cols + col;
      // Rows only grow from here on, so the first one past the end finishes the paint.
      if (row64 >= count) return;
      const int row = static_cast<int>(row64);
      const QRect cell = cellRect(row).translated(0, -offset);
      if (!cell.intersects(dirty)) continue;
      const QModelIndex index = model()->index(row, 0, rootIndex());
      if (selection && selection->isSelected(index)) {
        // Order per cell: the selection tint, then the subclass's drawing, then the focus frame on
        // top.
        fillRectBlended(painter, cell, kSelectionOverlayBGR, kSelectionOverlayOpacity);
      }
      paintCell(painter, index, cell);
      if (focused && index == current) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame is inset 1 pixel so it stays inside the cell, and it is drawn only while
        // the view has focus.
        focus.rect = cell.adjusted(1, 1, -1, -1);
        focus.backgroundColor = colours.color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
      }
    }
  }
}

}  // namespace tess
