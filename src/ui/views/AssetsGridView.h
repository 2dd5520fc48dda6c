#pragma once

#include <cstdint>
#include <set>

#include "ui/views/CellGridView.h"

namespace tess {

namespace assets {
class TAssetStore;
}

class TAssetsGridModel;

// A client's sprites as a grid of uniform cells (TCellGridView), each sprite at its own size
// (32x32 to 64x64) over the checkerboard with its ID underneath. Only the cells in view are
// decoded, through the store (whose cache bounds what is kept). A sheet that cannot be read
// shows its cells as red-crossed frames, and is not tried again until another source is shown.
// Selections run in row order; dragging carries the IDs.
class TAssetsGridView : public TCellGridView {
  Q_OBJECT

 public:
  static constexpr int kSquare = 64;  // the largest sprite a client sheet holds
  static constexpr int kMargin = 4;

  explicit TAssetsGridView(QWidget* parent = nullptr);

  // The source the cells are decoded from; nullptr paints none. Forgets unreadable sheets.
  void setStore(assets::TAssetStore* store);
  TAssetsGridModel* gridModel() const;

  // How many sheets failed to decode while painting, since the store was set.
  std::size_t unreadableSheets() const noexcept { return FUnreadable.size(); }

 protected:
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  void paintCell(QPainter& painter, const QModelIndex& index, const QRect& cell) override;

 private:
  assets::TAssetStore* FStore = nullptr;
  // First IDs of the sheets that would not decode.
  std::set<std::int64_t> FUnreadable;
};

}  // namespace tess
