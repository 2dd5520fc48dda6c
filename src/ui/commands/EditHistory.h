#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <memory>

class QAction;
class QUndoStack;

namespace tess {

class TEditCommand;
class TSpriteFile;
enum class TListChange : std::uint8_t;

// The undo history of the open file: one step per user action, on a QUndoStack. The stack's clean
// state is the state last opened or saved; whenever the history moves away from it or back to it,
// `cleanChanged` says so.
//
// The history is bounded: it always keeps the last `kKeptSteps` steps, and once the images its
// steps keep pass `kKeptBytes`, the oldest steps beyond those are let go of. A step let go of
// stays on the stack, emptied, below the floor that undo stops at. Before any of that, undone
// steps let go of what they keep only to redo faster.
class TEditHistory : public QObject {
  Q_OBJECT

 public:
  static constexpr int kKeptSteps = 100;
  static constexpr std::size_t kKeptBytes = std::size_t{512} << 20;

  explicit TEditHistory(QObject* parent = nullptr);
  ~TEditHistory() override;

  // Forgets every step whenever `file` lets its sprites go (a load, New): the steps belong to
  // them. `file` must outlive the history.
  void follow(TSpriteFile& file);

  QUndoStack& stack() const noexcept { return *FStack; }

  // Does `step` (its redo) and takes it. When the step throws, the error goes on, with the sprites
  // as they were, the history unchanged and the step gone.
  void push(std::unique_ptr<TEditCommand> step);
  bool canUndo() const;
  bool canRedo() const;
  // The step undo or redo would take, as the Edit menu names it, e.g. "Undo Clear 200 sprites".
  QString undoText() const;
  QString redoText() const;
  void undo();
  void redo();
  // Forgets every step: a new file or another file is open.
  void reset();
  // The present state is the one on disk now.
  void markSaved();
  bool isClean() const;
  // How many steps can still be undone, and the bytes of images all steps keep.
  int undoableSteps() const;
  std::size_t heldBytes() const;

 signals:
  void cleanChanged(bool clean);
  // Something that the Edit menu shows changed.
  void changed();
  // `step` was taken and done, undone, or redone; the sprites show its result already.
  void stepPushed(const tess::TEditCommand& step);
  void stepUndone(const tess::TEditCommand& step);
  void stepRedone(const tess::TEditCommand& step);
  // Every step was forgotten: the sprites they were done on are gone.
  void forgotten();

 private:
  TEditCommand* step(int index) const;
  void trim();
  void listChanged(TListChange change);

  QUndoStack* FStack;
  TSpriteFile* FFile = nullptr;
  int FFloor = 0;  // steps below it have been let go of
  std::uint64_t FLastSerial = 0;
};

}  // namespace tess
