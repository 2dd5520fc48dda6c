#pragma once

#include "ui/views/CellGridView.h"

namespace tess {

class TSpriteListModel;

// The rows of the sprite list as a grid of cells in row order, as many columns as fit, each cell
// the sprite at 1x, 2x or 4x over the checkerboard with its ID underneath. The geometry is
// arithmetic on the row number (TCellGridView), so nothing is kept per row and only the visible
// cells are painted. Shift-click and keyboard ranges run in row order, as in the list.
class TSpriteSheetView : public TCellGridView {
  Q_OBJECT

 public:
  static constexpr int kSpriteSide = 32;
  static constexpr int kMargin = 4;

  explicit TSpriteSheetView(QWidget* parent = nullptr);

  // 1, 2 or 4; other values are taken to the nearest of these.
  void setCellZoom(int zoom);
  int cellZoom() const noexcept { return FZoom; }

 protected:
  bool viewportEvent(QEvent* event) override;
  void beginPaint() override;
  void paintCell(QPainter& painter, const QModelIndex& index, const QRect& cell) override;

 private:
  QSize cellSizeFor(int zoom) const;

  int FZoom = 1;
  // Whether the file keeps partial alpha, as the paint under way found it.
  bool FStoresAlpha = true;
};

}  // namespace tess
