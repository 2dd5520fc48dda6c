/*
 * Maps the rows of a list view to the objects of one category in an object file, whose categories
 * lie one after another in the order of kObjectCategories. Each setter resets the model around
 * rebuild, which works out where the category starts, how many objects it has and, with a filter,
 * the ascending positions of the objects that have the property. objectAt turns a row into a file
 * position by offset arithmetic without a filter and by lookup in that list with one, and idAt and
 * data read through it. rowOf inverts the mapping.
 */
#include "ui/views/ObjectsGridModel.h"

#include <QString>
#include <algorithm>
#include <climits>

#include "objects/objectView.h"

namespace tess {

TObjectsGridModel::TObjectsGridModel(QObject* parent) : QAbstractListModel(parent) {}

// The reset brackets both the field change and rebuild, so attached views never read rows laid out
// for the old state.
void TObjectsGridModel::setObjects(const objects::TObjectFile* file) {
  beginResetModel();
  FFile = file;
  rebuild();
  endResetModel();
}

void TObjectsGridModel::setCategory(objects::TObjectCategory category) {
  beginResetModel();
  FCategory = category;
  rebuild();
  endResetModel();
}

void TObjectsGridModel::setFilter(std::optional<objects::TProperty> property) {
  beginResetModel();
  FFilter = property;
  rebuild();
  endResetModel();
}

void TObjectsGridModel::rebuild() {
  // The fields are cleared first, so a null file leaves zero rows and no shown positions.
  FFirst = 0;
  FCount = 0;
  FShown.clear();
  if (!FFile) return;
  const objects::TObjectHeader& header = FFile->header();
  // The category's first position is the sum of the counts of the categories before it; e.g.
  // counts 100 and 30 ahead of it give FFirst 130.
  for (const objects::TObjectCategory category : objects::kObjectCategories) {
    if (category == FCategory) break;
    FFirst += header.count(category);
  }
  // A header that claims more objects than the file holds past FFirst yields fewer rows; the inner
  // min keeps the unsigned subtraction from wrapping when FFirst lies past the end.
  const std::size_t count = std::min<std::size_t>(header.count(FCategory),
                                                  FFile->size() - std::min(FFirst, FFile->size()));
  FCount = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
  if (!FFilter) return;
  // Scanning in position order keeps FShown ascending, which rowOf's lower_bound relies on.
  for (std::size_t i = 0; i < static_cast<std::size_t>(FCount); ++i) {
    if (objects::objectHasProperty(*FFile, FFirst + i, *FFilter)) FShown.push_back(FFirst + i);
  }
}

int TObjectsGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return FFilter ? static_cast<int>(FShown.size()) : FCount;
}

std::optional<std::size_t> TObjectsGridModel::objectAt(int row) const {
  // rowCount() is 0 without a file, so a position is only returned when FFile is set; idAt and
  // data dereference FFile on that basis.
  if (row < 0 || row >= rowCount()) return std::nullopt;
  return FFilter ? FShown[static_cast<std::size_t>(row)] : FFirst + static_cast<std::size_t>(row);
}

std::optional<std::uint32_t> TObjectsGridModel::idAt(int row) const {
  const std::optional<std::size_t> object = objectAt(row);
  if (!object) return std::nullopt;
  return FFile->idOf(*object);
}

std::optional<int> TObjectsGridModel::rowOf(std::uint32_t id) const {
  if (!FFile) return std::nullopt;
  const std::optional<std::size_t> object = FFile->indexOf(FCategory, id);
  if (!object) return std::nullopt;
  if (!FFilter) {
    // The subtraction is unsigned: a position before FFirst wraps to a huge value and fails the
    // bound below, just as one past the category's end does.
    const std::size_t row = *object - FFirst;
    return row < static_cast<std::size_t>(FCount) ? std::optional<int>(static_cast<int>(row))
                                                  : std::nullopt;
  }
  const auto found = std::lower_bound(FShown.begin(), FShown.end(), *object);
  if (found == FShown.end() || *found != *object) return std::nullopt;
  return static_cast<int>(found - FShown.begin());
}

QVariant TObjectsGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const std::optional<std::size_t> object = objectAt(index.row());
  if (!object) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return QString::fromStdString(objects::objectName(FCategory, FFile->idOf(*object)));
    case IdRole:
      return QVariant::fromValue<quint32>(FFile->idOf(*object));
    case ObjectIndexRole:
      return QVariant::fromValue<qulonglong>(*object);
    default:
      return {};
  }
}

}  // namespace tess
