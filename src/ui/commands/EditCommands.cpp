/*
 * Implements the undoable edits of the sprite file as QUndoCommand subclasses. TEditCommand runs a
 * subclass's undoEdit or redoEdit and then puts back the list selection recorded in a
 * TSelectionChange. Each subclass keeps the sprites or images it has taken out of the document,
 * reports the memory they use through heldBytes, and describes its effect as a recovery journal
 * step; `done` tells whether the step is applied or undone. Append, remove, clone and pair edits
 * all work on the tail of the sprite list, so their undo and redo rely on running in strict
 * history order.
 */
#include "ui/commands/EditCommands.h"

#include <QItemSelectionModel>
#include <algorithm>

#include "core/editorCore.h"
#include "core/openObjects.h"
#include "core/spriteEdits.h"
#include "recovery/stepSprites.h"

namespace tess {

namespace {

// Each selection range becomes a (top, bottom) pair of rows, so the selection can be stored
// without model indexes.
TSelectionChange::Rows rowsOf(const QItemSelection& selection) {
  TSelectionChange::Rows rows;
  rows.reserve(static_cast<std::size_t>(selection.size()));
  for (const QItemSelectionRange& range : selection) rows.emplace_back(range.top(), range.bottom());
  return rows;
}

// The images the sprites hold of their own; a sprite that keeps its record shares the file's
// bytes and holds none (a copy by Clone of an untouched sprite, say).
std::size_t imageBytes(const std::vector<std::unique_ptr<TSprite>>& sprites) noexcept {
  std::size_t bytes = 0;
  for (const auto& sprite : sprites) {
    if (sprite && sprite->hasImage() && !sprite->record()) {
      bytes += sprite->image()->pixelCount() * sizeof(TColor32);
    }
  }
  return bytes;
}

}  // namespace

// FChanges is false when the selection before and after is the same, and restore then does
// nothing.
TSelectionChange::TSelectionChange(QItemSelectionModel* model, const QItemSelection& before,
                                   const QItemSelection& after)
    : FModel(model), FBefore(rowsOf(before)), FAfter(rowsOf(after)), FChanges(FBefore != FAfter) {}

TSelectionChange TSelectionChange::addingRows(QItemSelectionModel* model, int first, int last) {
  TSelectionChange change;
  change.FModel = model;
  change.FBefore = rowsOf(model->selection());
  change.FAfter = change.FBefore;
  // Example: with rows 2 to 8 selected, adding rows 4 to 5 leaves the selection as it is, so no
  // restore happens.
  const bool selectedAlready =
      std::any_of(change.FAfter.begin(), change.FAfter.end(),
                  [&](const auto& range) { return range.first <= first && last <= range.second; });
  if (!selectedAlready) change.FAfter.emplace_back(first, last);
  change.FChanges = change.FBefore != change.FAfter;
  return change;
}

void TSelectionChange::restore(const Rows& rows) const {
  if (!FChanges || !FModel) return;
  const QAbstractItemModel* const model = FModel->model();
  QItemSelection selection;
  const int count = model->rowCount();
  for (const auto& [first, last] : rows) {
    // The model may have fewer rows now. With 10 rows, a range (8,12) becomes rows 8 to 9, and a
    // range (12,15) is skipped.
    if (first >= count) continue;
    selection.select(model->index(first, 0), model->index(std::min(last, count - 1), 0));
  }
  // ClearAndSelect replaces the current selection entirely rather than adding to it.
  FModel->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Builds labels such as "Remove 1 sprite" or "Clone 3 sprites".
QString stepName(const char* verb, std::size_t count) {
  return QStringLiteral("%1 %2 %3")
      .arg(QString::fromLatin1(verb))
      .arg(count)
      .arg(count == 1 ? QStringLiteral("sprite") : QStringLiteral("sprites"));
}

TEditCommand::TEditCommand(TSpriteDocument& document, const QString& text,
                           TSelectionChange selection)
    : QUndoCommand(text), FDocument(document), FSelection(std::move(selection)) {}

void TEditCommand::undo() {
  // The edit runs before the selection is restored, because restore clamps against the row count
  // the edit leaves behind.
  undoEdit();
  FSelection.restoreBefore();
}

void TEditCommand::redo() {
  redoEdit();
  FSelection.restoreAfter();
}

// Add

TAppendSpritesCommand::TAppendSpritesCommand(TSpriteDocument& document,
                                             std::vector<std::unique_ptr<TSprite>> sprites,
                                             TSelectionChange selection, const char* verb)
    : TEditCommand(document, stepName(verb, sprites.size()), std::move(selection)),
      FVerb(verb),
      FCount(sprites.size()),
      FTaken(std::move(sprites)) {}

std::size_t TAppendSpritesCommand::heldBytes() const noexcept { return imageBytes(FTaken); }

// Undo takes the last FCount sprites back into FTaken, and redo appends them again from there.
void TAppendSpritesCommand::undoEdit() { FTaken = document().takeLast(FCount); }

void TAppendSpritesCommand::redoEdit() { document().appendSprites(FTaken); }

recovery::TJournalStep TAppendSpritesCommand::journalStep(bool done) const {
  // The undone state is journaled as removing those sprites; the applied state is journaled from
  // the current tail of the document.
  if (!done) return recovery::TRemoveStep{static_cast<std::uint32_t>(FCount)};
  return recovery::appendStepOfLast(document(), FCount, FVerb);
}

// Remove

TRemoveSpritesCommand::TRemoveSpritesCommand(TSpriteDocument& document, std::size_t count,
                                             TSelectionChange selection)
    : TEditCommand(document, stepName("Remove", count), std::move(selection)), FCount(count) {}

std::size_t TRemoveSpritesCommand::heldBytes() const noexcept { return imageBytes(FTaken); }

void TRemoveSpritesCommand::undoEdit() { document().appendSprites(FTaken); }

// The sprites to remove are the last FCount, and they are kept so that undo can append them again.
void TRemoveSpritesCommand::redoEdit() { FTaken = document().takeLast(FCount); }

recovery::TJournalStep TRemoveSpritesCommand::journalStep(bool done) const {
  if (done) return recovery::TRemoveStep{static_cast<std::uint32_t>(FCount)};
  // Undoing a removal is journaled as adding the sprites that are now back at the tail.
  return recovery::appendStepOfLast(document(), FCount, "Add");
}

// Clone

TCloneSpritesCommand::TCloneSpritesCommand(TSpriteDocument& document, std::vector<Source> sources,
                                           std::vector<std::unique_ptr<TSprite>> copies,
                                           TSelectionChange selection)
    : TEditCommand(document, stepName("Clone", sources.size()), std::move(selection)),
      FSources(std::move(sources)),
      FTaken(std::move(copies)) {}

TCloneSpritesCommand::Source TCloneSpritesCommand::sourceOf(const TSprite& sprite) noexcept {
  return Source(sprite.ID());
}

std::unique_ptr<TSprite> TCloneSpritesCommand::copyOf(const TSprite& sprite) {
  return copySprite(sprite);
}

std::size_t TCloneSpritesCommand::heldBytes() const noexcept {
  // Counts the capacity of FSources, not its size, since that is what is allocated.
  return FSources.capacity() * sizeof(Source) + imageBytes(FTaken);
}

void TCloneSpritesCommand::release() noexcept {
  // Swapping with an empty vector gives the capacity back, which clear would not do.
  std::vector<Source>().swap(FSources);
  FTaken.clear();
}

std::size_t TCloneSpritesCommand::dropCache() noexcept {
  // Returns the bytes freed. The next redo makes the copies again from FSources.
  const std::size_t bytes = imageBytes(FTaken);
  FTaken.clear();
  return bytes;
}

recovery::TJournalStep TCloneSpritesCommand::journalStep(bool done) const {
  if (!done) return recovery::TRemoveStep{static_cast<std::uint32_t>(FSources.size())};
  recovery::TCloneStep step;
  step.sources.reserve(FSources.size());
  for (const Source& source : FSources) {
    step.sources.push_back({source.id, dmOpaque});
  }
  return step;
}

void TCloneSpritesCommand::undoEdit() { FTaken = document().takeLast(FSources.size()); }

void TCloneSpritesCommand::redoEdit() {
  // A size mismatch means the copies were dropped or released. They are made again from the
  // sprites with the source IDs, and an ID no longer found yields a default sprite.
  if (FTaken.size() != FSources.size()) {
    std::vector<std::unique_ptr<TSprite>> copies;
    copies.reserve(FSources.size());
    for (const Source& source : FSources) {
      const TSprite* const sprite = document().sprite(source.id);
      copies.push_back(sprite ? copyOf(*sprite) : std::make_unique<TSprite>());
    }
    FTaken = std::move(copies);
  }
  document().appendSprites(FTaken);
}

// Replace

TReplaceImagesCommand::TReplaceImagesCommand(TSpriteDocument& document, std::vector<Swap> images,
                                             TSelectionChange selection)
    : TEditCommand(document, stepName("Replace", images.size()), std::move(selection)),
      FKept(std::move(images)) {}

std::size_t TReplaceImagesCommand::heldBytes() const noexcept {
  std::size_t bytes = 0;
  for (const Swap& kept : FKept) {
    if (kept.second.bitmap) bytes += kept.second.bitmap->pixelCount() * sizeof(TColor32);
  }
  return bytes;
}

// The same description serves for undo and redo, because it is taken from the images the document
// holds now.
recovery::TJournalStep TReplaceImagesCommand::journalStep(bool) const {
  std::vector<std::int32_t> ids;
  ids.reserve(FKept.size());
  for (const Swap& kept : FKept) ids.push_back(kept.first);
  return recovery::replaceStepOf(document(), ids);
}

void TReplaceImagesCommand::swap() {
  // Each held image trades places with the document's image, so the same call serves for both undo
  // and redo.
  for (Swap& kept : FKept) kept.second = document().swapImage(kept.first, std::move(kept.second));
}

// Clear

TSetEmptyFlagsCommand::TSetEmptyFlagsCommand(TSpriteDocument& document,
                                             std::vector<TFlagChange> flags,
                                             TSelectionChange selection)
    : TEditCommand(document, stepName("Clear", flags.size()), std::move(selection)),
      FKept(std::move(flags)) {}

void TSetEmptyFlagsCommand::release() noexcept {
  std::vector<TFlagChange>().swap(FKept);
  std::vector<TFlagChange>().swap(FGiven);
}

recovery::TJournalStep TSetEmptyFlagsCommand::journalStep(bool) const {
  // The sizes differ, for example before any swap when FGiven is still empty; the step is then
  // taken from the document's current flags.
  if (FGiven.size() != FKept.size()) {
    std::vector<std::int32_t> ids;
    ids.reserve(FKept.size());
    for (const TFlagChange& kept : FKept) ids.push_back(kept.id);
    return recovery::flagsStepOf(document(), ids);
  }
  // A flag given to a sprite without an image left it empty; a replay gives the same flag to the
  // same sprite and gets the same.
  recovery::TFlagsStep step;
  step.flags.reserve(FGiven.size());
  for (const TFlagChange& given : FGiven) step.flags.push_back({given.id, given.isDUmmy});
  return step;
}

void TSetEmptyFlagsCommand::swap() {
  // The kept flags are moved out so that they can be given to the document; the flags it replaces
  // come back as the new FKept.
  std::vector<TFlagChange> given = std::move(FKept);
  try {
    FKept = document().setEmptyFlags(given);
  } catch (...) {
    // Nothing changed: the step can run again.
    FKept = std::move(given);
    throw;
  }
  FGiven = std::move(given);
}

// Pair edit

TObjectsSlot objectsSlotOf(TEditorCore& core) {
  // The lambda captures `core` by reference, so the core must outlive every command holding this
  // slot.
  return {&core.objects, [&core] {
            if (core.onObjectsReplaced) core.onObjectsReplaced();
          }};
}

TPairEditCommand::TPairEditCommand(TSpriteDocument& document, TObjectsSlot slot,
                                   std::size_t removed,
                                   std::vector<std::unique_ptr<TSprite>> sprites,
                                   std::unique_ptr<TOpenObjects> objects,
                                   TSelectionChange selection, const QString& text)
    : TEditCommand(document, text, std::move(selection)),
      FSlot(std::move(slot)),
      FRemoved(removed),
      FAppended(sprites.size()),
      FAppendedOut(std::move(sprites)),
      FOther(std::move(objects)) {}

TPairEditCommand::~TPairEditCommand() = default;

std::size_t TPairEditCommand::heldBytes() const noexcept {
  std::size_t bytes = imageBytes(FAppendedOut) + imageBytes(FRemovedOut);
  if (FOther) bytes += FOther->file().memoryBytes();
  return bytes;
}

void TPairEditCommand::release() noexcept {
  FAppendedOut.clear();
  FRemovedOut.clear();
  FOther.reset();
}

void TPairEditCommand::swapObjects() {
  // Swaps the open objects in the slot with the ones this command holds, then tells the editor if
  // the slot has a callback.
  std::swap(*FSlot.objects, FOther);
  if (FSlot.changed) FSlot.changed();
}

void TPairEditCommand::redoEdit() {
  // The old tail is taken off before the new sprites are appended, so that the removed sprites are
  // the old ones. Undo does the same in reverse.
  FRemovedOut = document().takeLast(FRemoved);
  document().appendSprites(FAppendedOut);
  swapObjects();
}

void TPairEditCommand::undoEdit() {
  FAppendedOut = document().takeLast(FAppended);
  document().appendSprites(FRemovedOut);
  swapObjects();
}

recovery::TJournalStep TPairEditCommand::journalStep(bool done) const {
  recovery::TObjectsStep step;
  // When the edit is applied, FRemoved sprites are removed and FAppended added; when it is undone,
  // the two counts swap roles. In both cases the added sprites are read from the document's tail.
  step.removed = static_cast<std::uint32_t>(done ? FRemoved : FAppended);
  step.sprites = recovery::appendStepOfLast(document(), done ? FAppended : FRemoved, "Add").sprites;
  // The objects now in the slot are recorded; an empty slot records none.
  if (const TOpenObjects* objects = FSlot.objects->get()) {
    step.objects = recovery::stepObjectsOf(objects->path(), objects->file());
  }
  return step;
}

}  // namespace tess
