#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "objects/objectFile.h"
#include "objects/objectProperties.h"
#include "objects/objectTypes.h"

namespace tess {

// The objects of one category of an object file as rows, in ID order; with a filter, only those
// that have its property. Without a filter, row and object are arithmetic (nothing is kept per
// object); a filter keeps the positions of the objects it lets through.
class TObjectsGridModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int IdRole = Qt::UserRole + 1;
  // The object's position in the file (qulonglong).
  static constexpr int ObjectIndexRole = Qt::UserRole + 2;

  explicit TObjectsGridModel(QObject* parent = nullptr);

  // Shows `file`'s objects (nullptr: none); the file must outlive its use here. Each change is
  // one reset.
  void setObjects(const objects::TObjectFile* file);
  void setCategory(objects::TObjectCategory category);
  void setFilter(std::optional<objects::TProperty> property);
  const objects::TObjectFile* objects() const noexcept { return FFile; }
  objects::TObjectCategory category() const noexcept { return FCategory; }
  std::optional<objects::TProperty> filter() const noexcept { return FFilter; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The position in the file of the object in `row`, and its ID; none outside the rows.
  [[nodiscard]] std::optional<std::size_t> objectAt(int row) const;
  [[nodiscard]] std::optional<std::uint32_t> idAt(int row) const;
  // The row of the object of `id` in the category shown, or none when it is not shown.
  [[nodiscard]] std::optional<int> rowOf(std::uint32_t id) const;

 private:
  void rebuild();

  const objects::TObjectFile* FFile = nullptr;
  objects::TObjectCategory FCategory = objects::TObjectCategory::Item;
  std::optional<objects::TProperty> FFilter;
  // The category's first object in the file and how many it has.
  std::size_t FFirst = 0;
  int FCount = 0;
  // With a filter: the positions of the objects shown, ascending.
  std::vector<std::size_t> FShown;
};

}  // namespace tess
