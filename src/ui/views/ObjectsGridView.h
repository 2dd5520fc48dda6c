#pragma once

#include "ui/views/CellGridView.h"

namespace tess {

class TObjectPictures;
class TObjectsGridModel;

// The objects of a TObjectsGridModel as a grid of cells of one size (TCellGridView), each object
// drawn whole over the checkerboard with its ID underneath. An object up to 2x2 tiles shows at
// its own size; a larger one is scaled down to fit the cell, keeping its proportions, by nearest
// neighbour like every picture of the program (no smoothing: its pixels stay sharp, some rows
// and columns of them left out). Only the cells in view are composed, through the pictures'
// cache, which bounds what is kept.
class TObjectsGridView : public TCellGridView {
  Q_OBJECT

 public:
  static constexpr int kSquare = 64;  // two tiles each way
  static constexpr int kMargin = 4;

  explicit TObjectsGridView(QWidget* parent = nullptr);

  // Where the pictures come from; nullptr paints none.
  void setPictures(TObjectPictures* pictures);
  TObjectsGridModel* gridModel() const;
  // Whether the sprite file keeps partial alpha; without, pixels show as a save stores them.
  void setStoresAlpha(bool stores);

  // Where a picture of `size` goes in a cell's square at (0, 0): its own size up to the square,
  // else scaled down to fit; centred.
  static QRect pictureTarget(const QSize& size);

 protected:
  void paintCell(QPainter& painter, const QModelIndex& index, const QRect& cell) override;

 private:
  TObjectPictures* FPictures = nullptr;
  bool FStoresAlpha = true;
};

}  // namespace tess
