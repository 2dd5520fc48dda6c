/*
 * Keeps a list model of sprite rows in step with a sprite document by registering its own methods
 * on the document's and the sprite file's listener lists. It removes them again before following
 * another document and on destruction. FRows counts the rows on its own, starting with one blank
 * row. FIndex, the caller's vector, maps row numbers to sprites and may be shorter than FRows;
 * spriteAt gives nullptr past its end. Removals and changes arrive as a first sprite number and a
 * count and are mapped to rows by taking number n as row n - 1. The free helpers read the model's
 * roles and count the rows of a selection.
 */
#include "ui/views/SpriteListModel.h"

#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/spriteDocument.h"
#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"

namespace tess {

TSpriteListModel::TSpriteListModel(std::vector<TSprite*>& index, QObject* parent)
    : QAbstractListModel(parent), FIndex(index) {}

TSpriteListModel::~TSpriteListModel() { stopFollowing(); }

void TSpriteListModel::follow(TSpriteDocument& document) {
  // Stopping first means the model never listens to two documents, and following the same document
  // again does not register the methods twice.
  stopFollowing();
  FDocument = &document;
  document.onSpritesAppended.push_back(TonSpritesChanged(this, &TSpriteListModel::spritesAppended));
  document.onSpritesRemoving.push_back(TonSpritesChanged(this, &TSpriteListModel::spritesRemoving));
  document.onSpritesChanged.push_back(TonSpritesChanged(this, &TSpriteListModel::spritesChanged));
  document.file().onListChange.push_back(TonListChange(this, &TSpriteListModel::listChanged));
}

void TSpriteListModel::stopFollowing() noexcept {
  if (!FDocument) return;
  // Each removal names the same object and method as its registration in follow.
  removeListener(FDocument->onSpritesAppended,
                 TonSpritesChanged(this, &TSpriteListModel::spritesAppended));
  removeListener(FDocument->onSpritesRemoving,
                 TonSpritesChanged(this, &TSpriteListModel::spritesRemoving));
  removeListener(FDocument->onSpritesChanged,
                 TonSpritesChanged(this, &TSpriteListModel::spritesChanged));
  removeListener(FDocument->file().onListChange,
                 TonListChange(this, &TSpriteListModel::listChanged));
  FDocument = nullptr;
}

void TSpriteListModel::listChanged(TListChange change) {
  if (!FDocument) return;
  switch (change) {
    // Releasing drops every row and entry, including the blank row; Replaced rebuilds from the
    // file's current Sprites; LoadEnded leaves the rows as they are.
    case TListChange::Releasing:
      clearRows();
      break;
    case TListChange::Replaced:
      rebuild(FDocument->file().Sprites);
      break;
    case TListChange::LoadEnded:
      break;
  }
}

void TSpriteListModel::spritesAppended(std::int32_t first, std::int32_t count) {
  if (!FDocument || count <= 0) return;
  std::vector<TSprite*> added;
  added.reserve(static_cast<std::size_t>(count));
  // The sprites are looked up in ID order, so the rows are appended in that order.
  for (std::int32_t id = first; id < first + count; ++id) added.push_back(FDocument->sprite(id));
  appendRows(added);
}

void TSpriteListModel::spritesRemoving(std::int32_t first, std::int32_t count) {
  // The rows of the sprites go, from the row of the first one to the end of the list.
  const int from = std::clamp(first - 1, 0, FRows);
  const int to = std::min(FRows, first - 1 + count);
  if (count <= 0 || from >= to) return;
  beginRemoveRows(QModelIndex(), from, to - 1);
  // The index is only cut to the new row count; an index that was already shorter stays as it is.
  if (FIndex.size() > static_cast<std::size_t>(from)) FIndex.resize(static_cast<std::size_t>(from));
  FRows = from;
  // FRebuiltRows is capped so that data's rebuilt-row test stays within the rows that are left.
  FRebuiltRows = std::min(FRebuiltRows, FRows);
  endRemoveRows();
}

void TSpriteListModel::spritesChanged(std::int32_t first, std::int32_t count) {
  // Only rows that exist repaint; e.g. first 1 and count 2 repaint rows 0 and 1, and a range past
  // FRows repaints nothing.
  const int from = std::max(first - 1, 0);
  const int to = std::min(FRows, first - 1 + count);
  if (from >= to) return;
  emit dataChanged(index(from), index(to - 1));
}

int TSpriteListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FRows;
}

// A model without kSpriteRole answers with an invalid QVariant, whose value<TSprite*>() is
// nullptr.
TSprite* spriteOf(const QModelIndex& index) { return index.data(kSpriteRole).value<TSprite*>(); }

bool storesAlphaOf(const QModelIndex& index) {
  const QVariant stores = index.data(kStoresAlphaRole);
  // An invalid variant means the model does not answer the role, and that counts as true.
  return !stores.isValid() || stores.toBool();
}

std::size_t selectedRowCount(const QItemSelection& selection) {
  std::vector<std::pair<int, int>> ranges;
  ranges.reserve(static_cast<std::size_t>(selection.size()));
  for (const QItemSelectionRange& range : selection) {
    if (range.isValid()) ranges.emplace_back(range.top(), range.bottom());
  }
  // Sorting by top lets one sweep count each row once. counted holds the highest row counted so
  // far; e.g. ranges (2, 5) and (4, 8) count 4 rows, then rows 6 to 8, 7 in all.
  std::sort(ranges.begin(), ranges.end());
  std::size_t count = 0;
  int counted = -1;  // the last row counted
  for (const auto& [top, bottom] : ranges) {
    const int from = std::max(top, counted + 1);
    if (from <= bottom) count += static_cast<std::size_t>(bottom - from) + 1;
    counted = std::max(counted, bottom);
  }
  return count;
}

QVariant TSpriteListModel::data(const QModelIndex& index, int role) const {
  // Rows without an index entry still answer; for them kSpriteRole yields nullptr through
  // spriteAt.
  if (!index.isValid() || index.row() >= FRows) return {};
  if (role == kSpriteRole) return QVariant::fromValue(spriteAt(index.row()));
  if (role == kStoresAlphaRole) return FStoresAlpha;
  if (role != Qt::DisplayRole) return {};
  // What the rows hold, though the list never shows it.
  return index.row() < FRebuiltRows ? QStringLiteral("      ") : QStringLiteral("   ");
}

void TSpriteListModel::setStoresAlpha(bool stores) {
  if (stores == FStoresAlpha) return;
  FStoresAlpha = stores;
  // Only the alpha role is named, so views need not fetch the others again.
  if (FRows > 0) emit dataChanged(index(0), index(FRows - 1), {kStoresAlphaRole});
}

void TSpriteListModel::rebuild(const std::vector<std::unique_ptr<TSprite>>& sprites) {
  beginResetModel();
  // After the reset, row i holds sprites[i] with no blank row ahead of it, and every row counts as
  // rebuilt.
  FIndex.clear();
  FIndex.reserve(sprites.size());
  // Only raw pointers are kept; the unique_ptrs in `sprites` keep ownership.
  for (const auto& sprite : sprites) FIndex.push_back(sprite.get());
  FRows = static_cast<int>(FIndex.size());
  FRebuiltRows = FRows;
  endResetModel();
}

void TSpriteListModel::appendRow(TSprite* sprite) {
  // The new row's entry sits at its own row number; rows without an entry (the blank first
  // row) stay without one.
  FIndex.resize(static_cast<std::size_t>(FRows), nullptr);
  // The new row's number is the old FRows, which after the resize is also the position where
  // push_back places the entry.
  beginInsertRows(QModelIndex(), FRows, FRows);
  FIndex.push_back(sprite);
  ++FRows;
  endInsertRows();
}

void TSpriteListModel::appendRows(std::span<TSprite* const> sprites) {
  if (sprites.empty()) return;
  // The index grows before the insertion is announced, so running out of memory changes nothing.
  FIndex.reserve(static_cast<std::size_t>(FRows) + sprites.size());
  // The resize pads with nulls, or cuts a longer index, to exactly FRows, so the new entries land
  // at their own row numbers. Both the resize and the insert stay within the capacity reserved
  // above.
  FIndex.resize(static_cast<std::size_t>(FRows), nullptr);
  // For example, FRows 5 and three sprites give last 7, so rows 5 to 7 are inserted.
  const int last = FRows + static_cast<int>(sprites.size()) - 1;
  beginInsertRows(QModelIndex(), FRows, last);
  FIndex.insert(FIndex.end(), sprites.begin(), sprites.end());
  FRows = last + 1;
  endInsertRows();
}

void TSpriteListModel::clearRows() {
  beginResetModel();
  FIndex.clear();
  // No blank row is kept: the list is empty until rows are appended or rebuilt.
  FRows = 0;
  FRebuiltRows = 0;
  endResetModel();
}

TSprite* TSpriteListModel::spriteAt(int row) const noexcept {
  // The blank row, and rows past the end of a shorter index, have no entry and give nullptr.
  if (row < 0 || static_cast<std::size_t>(row) >= FIndex.size()) return nullptr;
  return FIndex[static_cast<std::size_t>(row)];
}

}  // namespace tess
