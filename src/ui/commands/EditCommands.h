#pragma once

#include <QItemSelection>
#include <QPointer>
#include <QUndoCommand>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/spriteDocument.h"
#include "recovery/TJournalSteps.h"

class QItemSelectionModel;

namespace tess {

// The selection before and after a step, for the steps that change it. It is kept as row
// numbers: a selection holds persistent indexes, which the rows a step removes would invalidate.
// Restoring replaces the whole selection, so rows a step removed are never left selected.
class TSelectionChange {
 public:
  using Rows = std::vector<std::pair<int, int>>;  // first and last row of each range

  TSelectionChange() = default;
  TSelectionChange(QItemSelectionModel* model, const QItemSelection& before,
                   const QItemSelection& after);
  // The selection `model` has now, and the same with rows `first` to `last` added, which need
  // not exist yet: a step that appends them selects them as it runs.
  [[nodiscard]] static TSelectionChange addingRows(QItemSelectionModel* model, int first, int last);

  void restoreBefore() const { restore(FBefore); }
  void restoreAfter() const { restore(FAfter); }

 private:
  void restore(const Rows& rows) const;

  QPointer<QItemSelectionModel> FModel;
  Rows FBefore;
  Rows FAfter;
  bool FChanges = false;
};

// One step of the edit history: a user action. Its edit is done by redo(), the first time too,
// when the history takes the step; undo() puts back what it changed. Each way restores the
// selection the rows had at that point.
class TEditCommand : public QUndoCommand {
 public:
  TEditCommand(TSpriteDocument& document, const QString& text, TSelectionChange selection);

  void undo() final;
  // An error leaves the sprites as they were and the step able to run again.
  void redo() final;

  // The bytes the step keeps to be able to go back or forth: mostly sprite images.
  virtual std::size_t heldBytes() const noexcept = 0;
  // Lets go of what the step keeps; it must never be undone or redone again.
  virtual void release() noexcept = 0;
  // Lets go of what the step keeps only to be faster, and can do without; returns those bytes.
  virtual std::size_t dropCache() noexcept { return 0; }

  // What a recovery journal keeps of the step just done (`done`) or undone: a step that, done on
  // the sprites as they were, leaves them as they are now.
  [[nodiscard]] virtual recovery::TJournalStep journalStep(bool done) const = 0;
  // The history told its listeners (a journal among them) that the step was done, undone or
  // redone: what the step kept only for them to read can go.
  virtual void announced() noexcept {}
  // Tells the steps of a history apart, also once a step is gone; the history numbers them.
  std::uint64_t serial() const noexcept { return FSerial; }
  void setSerial(std::uint64_t serial) noexcept { FSerial = serial; }

 protected:
  virtual void undoEdit() = 0;
  virtual void redoEdit() = 0;
  TSpriteDocument& document() const noexcept { return FDocument; }

 private:
  TSpriteDocument& FDocument;
  TSelectionChange FSelection;
  std::uint64_t FSerial = 0;
};

// Sprites appended at the end (Add, Import, Paste): redoing appends them, undoing takes them out
// and keeps them for the next redo.
class TAppendSpritesCommand final : public TEditCommand {
 public:
  TAppendSpritesCommand(TSpriteDocument& document, std::vector<std::unique_ptr<TSprite>> sprites,
                        TSelectionChange selection, const char* verb = "Add");

  std::size_t heldBytes() const noexcept override;
  void release() noexcept override { FTaken.clear(); }
  recovery::TJournalStep journalStep(bool done) const override;

 protected:
  void undoEdit() override;
  void redoEdit() override;

 private:
  const char* FVerb;
  std::size_t FCount;
  std::vector<std::unique_ptr<TSprite>> FTaken;
};

// The last sprites taken out: a recovery replays an Add or Clone that was done before its
// journal started, and later undone, so.
class TRemoveSpritesCommand final : public TEditCommand {
 public:
  TRemoveSpritesCommand(TSpriteDocument& document, std::size_t count, TSelectionChange selection);

  std::size_t heldBytes() const noexcept override;
  void release() noexcept override { FTaken.clear(); }
  recovery::TJournalStep journalStep(bool done) const override;

 protected:
  void undoEdit() override;
  void redoEdit() override;

 private:
  std::size_t FCount;
  std::vector<std::unique_ptr<TSprite>> FTaken;
};

// Copies of sprites appended at the end (Clone). Done, it keeps only which sprites were copied:
// the sources are then exactly as they were when the copies were made, so a redo after an undo
// can make the same copies again.
class TCloneSpritesCommand final : public TEditCommand {
 public:
  struct Source {
    explicit Source(std::int32_t sprite) noexcept : id(sprite) {}
    std::int32_t id;
  };
  // `copies` are the copies of `sources` (copyOf), one each, in order.
  TCloneSpritesCommand(TSpriteDocument& document, std::vector<Source> sources,
                       std::vector<std::unique_ptr<TSprite>> copies, TSelectionChange selection);

  // What Clone copies of `sprite`, and the copy itself, the same way every time.
  [[nodiscard]] static Source sourceOf(const TSprite& sprite) noexcept;
  [[nodiscard]] static std::unique_ptr<TSprite> copyOf(const TSprite& sprite);

  std::size_t heldBytes() const noexcept override;
  void release() noexcept override;
  std::size_t dropCache() noexcept override;
  recovery::TJournalStep journalStep(bool done) const override;

 protected:
  void undoEdit() override;
  void redoEdit() override;

 private:
  std::vector<Source> FSources;
  // The copies to append, while the step is not done: a redo puts these very sprites in instead
  // of copying every image again. Done, the step keeps only the sources.
  std::vector<std::unique_ptr<TSprite>> FTaken;
};

// New images for sprites (Replace): each way swaps the images the sprites have with the ones kept,
// which are the new images before the first redo.
class TReplaceImagesCommand final : public TEditCommand {
 public:
  using Swap = std::pair<std::int32_t, TSpriteImage>;
  TReplaceImagesCommand(TSpriteDocument& document, std::vector<Swap> images,
                        TSelectionChange selection);

  std::size_t heldBytes() const noexcept override;
  void release() noexcept override { FKept.clear(); }
  recovery::TJournalStep journalStep(bool done) const override;

 protected:
  void undoEdit() override { swap(); }
  void redoEdit() override { swap(); }

 private:
  void swap();
  std::vector<Swap> FKept;
};

// Empty flags set or cleared (Clear): each way swaps the flags with the ones kept, which are the
// new flags before the first redo.
class TSetEmptyFlagsCommand final : public TEditCommand {
 public:
  TSetEmptyFlagsCommand(TSpriteDocument& document, std::vector<TFlagChange> flags,
                        TSelectionChange selection);

  std::size_t heldBytes() const noexcept override {
    return (FKept.capacity() + FGiven.capacity()) * sizeof(TFlagChange);
  }
  void release() noexcept override;
  void announced() noexcept override { std::vector<TFlagChange>().swap(FGiven); }
  recovery::TJournalStep journalStep(bool done) const override;

 protected:
  void undoEdit() override { swap(); }
  void redoEdit() override { swap(); }

 private:
  void swap();
  std::vector<TFlagChange> FKept;
  // The flags the last swap gave, which the sprites show now, until the step is announced: what
  // a journal keeps of the step, read in order instead of from a hundred thousand sprites all
  // over memory.
  std::vector<TFlagChange> FGiven;
};

class TEditorCore;
class TOpenObjects;

// Where a step on the pair leaves the object file: the slot holding the one open, and what is
// told once it holds another.
struct TObjectsSlot {
  std::unique_ptr<TOpenObjects>* objects = nullptr;
  std::function<void()> changed;
};

// The slot of the editor's open objects; a change is told through core.onObjectsReplaced.
[[nodiscard]] TObjectsSlot objectsSlotOf(TEditorCore& core);

// Sprites and objects changed as one step (Import objects, and a recovery's replay of one or of
// its undoing): redoing takes the last `removed` sprites out, appends the new ones and puts the
// other objects in the slot; undoing puts both back. Each way keeps what it took for the next.
class TPairEditCommand final : public TEditCommand {
 public:
  TPairEditCommand(TSpriteDocument& document, TObjectsSlot slot, std::size_t removed,
                   std::vector<std::unique_ptr<TSprite>> sprites,
                   std::unique_ptr<TOpenObjects> objects, TSelectionChange selection,
                   const QString& text);
  ~TPairEditCommand() override;

  std::size_t heldBytes() const noexcept override;
  void release() noexcept override;
  recovery::TJournalStep journalStep(bool done) const override;

 protected:
  void undoEdit() override;
  void redoEdit() override;

 private:
  void swapObjects();

  TObjectsSlot FSlot;
  std::size_t FRemoved;
  std::size_t FAppended;
  // The sprites out of the list: the appended ones while undone, the removed ones while done.
  std::vector<std::unique_ptr<TSprite>> FAppendedOut;
  std::vector<std::unique_ptr<TSprite>> FRemovedOut;
  // The objects not in the slot.
  std::unique_ptr<TOpenObjects> FOther;
};

// "Clear 200 sprites", "Add 1 sprite".
QString stepName(const char* verb, std::size_t count);

}  // namespace tess
