#pragma once

#include <QItemSelection>
#include <QItemSelectionModel>

#include "sprite/TSprite.h"
#include "ui/views/SpriteListModel.h"

namespace tess {

// Selects exactly the rows of `model` whose sprite `wanted` holds for, in ranges of neighbouring
// rows: one range a row would cost a million-row list more than the test does. Returns how many.
template <typename Predicate>
int selectRowsWhere(TSpriteListModel& model, QItemSelectionModel& selectionModel,
                    Predicate wanted) {
  QItemSelection selection;
  int count = 0;
  int first = -1;
  const int rows = model.rowCount();
  for (int row = 0; row <= rows; ++row) {
    const TSprite* const sprite = row < rows ? model.spriteAt(row) : nullptr;
    if (sprite && wanted(*sprite)) {
      ++count;
      if (first < 0) first = row;
      continue;
    }
    if (first >= 0) selection.select(model.index(first), model.index(row - 1));
    first = -1;
  }
  selectionModel.select(selection, QItemSelectionModel::ClearAndSelect);
  return count;
}

}  // namespace tess
