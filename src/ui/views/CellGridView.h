#pragma once

#include <QAbstractItemView>
#include <optional>
#include <utility>

namespace tess {

// The base of the grids of cells over a list model (the sprite sheet, the client assets, the
// objects): rows laid out in row order, as many columns as fit, every cell of one size. The
// geometry is arithmetic on the row number, so nothing is kept per row, and only the cells in
// view are painted. It scrolls vertically, moves the cursor by keys (a line is a row of cells, a
// page a screenful), and selects from the anchor to the current cell in row order (a click, a
// shift-click, a key) or every cell a rubber band touches. A subclass sets the cell size and
// paints one cell.
class TCellGridView : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit TCellGridView(QWidget* parent = nullptr);

  QSize cellSize() const noexcept { return FCell; }
  int columns() const;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void setModel(QAbstractItemModel* model) override;

 signals:
  // Every mouse-button press, before the view handles it.
  void mouseDown(Qt::MouseButton button, const QPoint& pos);

 protected:
  // What stays in view when the view's width changes the columns.
  enum class TKeepInView { FirstShown, Current };

  // Lays the cells out anew at `cell`.
  void setCellSize(const QSize& cell);
  void setKeepInView(TKeepInView keep) noexcept { FKeep = keep; }
  // Paints the cell of `index` into `cell` (viewport coordinates), after the view filled it with
  // the base colour and the selection's tint, and before it draws the focus frame.
  virtual void paintCell(QPainter& painter, const QModelIndex& index, const QRect& cell) = 0;
  // Called once per paint, before the first cell.
  virtual void beginPaint() {}
  // The rows changed (inserted, removed, reset, laid out again); the geometry is redone.
  virtual void rowsChanged();

  int rowCount() const;
  // The cell's rectangle in content coordinates (not scrolled).
  QRect cellRect(int row) const;
  // The row whose cell lies under `point` (viewport coordinates), or -1.
  int rowAt(const QPoint& point) const;
  // The rows between the opposite corners of `rect` (viewport coordinates) in row order: the
  // selection a click, a shift-click or a key makes; none when `rect` is a rubber band that does
  // not run from the anchor to the current cell.
  std::optional<std::pair<int, int>> anchorRange(const QRect& rect) const;

  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void updateGeometries() override;

 private:
  QSize FCell{1, 1};
  TKeepInView FKeep = TKeepInView::FirstShown;
  // The columns the scroll range was last laid out for.
  int FLaidColumns = 0;
};

}  // namespace tess
