#pragma once

#include <QAbstractListModel>
#include <QItemSelection>
#include <QMetaType>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"

namespace tess {

class TSpriteDocument;

// The role by which a row serves its sprite (TSprite*, null for a row without one) to the views.
inline constexpr int kSpriteRole = Qt::UserRole + 1;
// The role by which every row tells whether the open file keeps partial alpha (bool). A file
// without an alpha channel stores each pixel whose alpha is not 0 opaque, and views that show
// alpha show it so.
inline constexpr int kStoresAlphaRole = Qt::UserRole + 2;
// The sprite of `index` by kSpriteRole, or nullptr.
[[nodiscard]] TSprite* spriteOf(const QModelIndex& index);
// Whether the file of `index`'s row keeps partial alpha (kStoresAlphaRole); true for a model
// that does not say.
[[nodiscard]] bool storesAlphaOf(const QModelIndex& index);
// How many rows `selection` holds, each counted once however its ranges overlap; it costs the
// number of ranges, not of rows.
[[nodiscard]] std::size_t selectedRowCount(const QItemSelection& selection);

// The rows of the main window's sprite list over its SpritesIndex (row number -> sprite, not
// owned). The model has its own row count: the list starts with one blank row that has no
// index entry. The text of a row is never shown; painting asks for the sprite (kSpriteRole).
class TSpriteListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // `index` is the main window's SpritesIndex; it must outlive the model.
  explicit TSpriteListModel(std::vector<TSprite*>& index, QObject* parent = nullptr);
  ~TSpriteListModel() override;

  // Keeps the rows in step with `document` and its sprite file, which must outlive the model or
  // be followed by another one: appended sprites get rows, sprites taken from the end lose
  // theirs, changed sprites repaint, and a whole new list (a load, New) gets all new rows.
  void follow(TSpriteDocument& document);
  // The notifications followed.
  void spritesAppended(std::int32_t first, std::int32_t count);
  void spritesRemoving(std::int32_t first, std::int32_t count);
  void spritesChanged(std::int32_t first, std::int32_t count);
  void listChanged(TListChange change);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Replaces every row by one row per sprite, in order, in a single reset.
  void rebuild(const std::vector<std::unique_ptr<TSprite>>& sprites);
  // Appends one row and its index entry.
  void appendRow(TSprite* sprite);
  // Appends one row and index entry per sprite, in order, in a single insertion. Throws
  // std::bad_alloc, with the rows and the index as they were, when the index cannot grow.
  void appendRows(std::span<TSprite* const> sprites);
  // Drops every row and index entry at once.
  void clearRows();

  // The sprite of `row`, or nullptr when the row has no entry.
  TSprite* spriteAt(int row) const noexcept;
  // Whether the open file keeps partial alpha (kStoresAlphaRole); a change repaints every row.
  void setStoresAlpha(bool stores);
  bool storesAlpha() const noexcept { return FStoresAlpha; }

 private:
  void stopFollowing() noexcept;

  std::vector<TSprite*>& FIndex;
  TSpriteDocument* FDocument = nullptr;
  int FRows = 1;
  int FRebuiltRows = 0;  // rows made by rebuild; the ones after them were appended
  bool FStoresAlpha = true;
};

}  // namespace tess

Q_DECLARE_METATYPE(tess::TSprite*)
