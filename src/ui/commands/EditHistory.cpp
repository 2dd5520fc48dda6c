/*
 * Keeps the open file's undo steps on a QUndoStack and adds a floor to it: steps below the floor
 * have been emptied by `release` and can no longer be undone. Each push, undo and redo first moves
 * the stack, then emits the matching signal, then calls `announced` on the step so that what it
 * kept for listeners goes only after they have read it. Each one ends with `trim`, which bounds
 * what the steps keep. When the followed file reports `Releasing`, the whole history is forgotten.
 */
#include "ui/commands/EditHistory.h"

#include <QUndoStack>

#include "sprite/TSpriteFile.h"
#include "ui/commands/EditCommands.h"

namespace tess {

// The stack's clean flag is passed on as it is; any index move, including one made on `stack()`
// directly, also tells the Edit menu.
TEditHistory::TEditHistory(QObject* parent) : QObject(parent), FStack(new QUndoStack(this)) {
  connect(FStack, &QUndoStack::cleanChanged, this, &TEditHistory::cleanChanged);
  connect(FStack, &QUndoStack::indexChanged, this, &TEditHistory::changed);
}

TEditHistory::~TEditHistory() {
  // Unhooks the listener that `follow` added, so the file no longer calls into this history.
  if (FFile) removeListener(FFile->onListChange, TonListChange(this, &TEditHistory::listChanged));
}

void TEditHistory::follow(TSpriteFile& file) {
  if (FFile) removeListener(FFile->onListChange, TonListChange(this, &TEditHistory::listChanged));
  FFile = &file;
  file.onListChange.push_back(TonListChange(this, &TEditHistory::listChanged));
}

void TEditHistory::listChanged(TListChange change) {
  // Only the file letting its sprites go matters here; every other list change keeps the steps.
  if (change == TListChange::Releasing) reset();
}

TEditCommand* TEditHistory::step(int index) const {
  // Every command on the stack is one of ours; the stack only hands them out as const.
  return static_cast<TEditCommand*>(const_cast<QUndoCommand*>(FStack->command(index)));
}

void TEditHistory::push(std::unique_ptr<TEditCommand> step) {
  // The stack redoes a step before it takes it, so a step whose redo throws is still ours.
  TEditCommand& taken = *step;
  // The serial is counted before the push, so a step whose redo throws still uses up its number,
  // and numbers are never reused.
  taken.setSerial(++FLastSerial);
  FStack->push(step.get());
  // Only once push has returned does the stack own the step; before that, the unique_ptr still
  // deletes it on a throw.
  static_cast<void>(step.release());
  emit stepPushed(taken);
  // Runs after the signal, so a journal connected to `stepPushed` has already read what the step
  // drops here.
  taken.announced();
  trim();
  emit changed();
}

// Uses the floor rather than the stack's own canUndo, so a step emptied by `trim` is never undone.
bool TEditHistory::canUndo() const { return FStack->index() > FFloor; }

bool TEditHistory::canRedo() const { return FStack->canRedo(); }

QString TEditHistory::undoText() const {
  if (!canUndo()) return QStringLiteral("Undo");
  return QStringLiteral("Undo ") + FStack->undoText();
}

QString TEditHistory::redoText() const {
  if (!canRedo()) return QStringLiteral("Redo");
  return QStringLiteral("Redo ") + FStack->redoText();
}

void TEditHistory::undo() {
  if (!canUndo()) return;
  // Read before `undo` moves the index: the step at index-1 is the one being undone.
  TEditCommand& undone = *step(FStack->index() - 1);
  FStack->undo();
  emit stepUndone(undone);
  undone.announced();
  trim();
}

void TEditHistory::redo() {
  if (!canRedo()) return;
  // The step at the index is the next one to redo.
  TEditCommand& redone = *step(FStack->index());
  FStack->redo();
  emit stepRedone(redone);
  redone.announced();
  trim();
}

void TEditHistory::reset() {
  FStack->clear();
  // The clear empties the stack, so there are no emptied steps left and the floor goes back to 0.
  FFloor = 0;
  emit forgotten();
  emit changed();
}

void TEditHistory::markSaved() { FStack->setClean(); }

bool TEditHistory::isClean() const { return FStack->isClean(); }

int TEditHistory::undoableSteps() const { return FStack->index() - FFloor; }

std::size_t TEditHistory::heldBytes() const {
  std::size_t bytes = 0;
  // Starts at the floor, because released steps no longer hold anything.
  for (int i = FFloor; i < FStack->count(); ++i) bytes += step(i)->heldBytes();
  return bytes;
}

void TEditHistory::trim() {
  std::size_t bytes = heldBytes();
  // What undone steps keep only to redo faster goes before any step that can still be undone.
  for (int i = FStack->index(); bytes > kKeptBytes && i < FStack->count(); ++i) {
    // Runs over the undone steps, from the index up, and stops as soon as the total is back under
    // the bound.
    bytes -= step(i)->dropCache();
  }
  // For example, with 150 steps done and the floor at 0, at most 50 of the oldest steps are
  // released, and only while the bytes stay above `kKeptBytes`.
  while (bytes > kKeptBytes && FStack->index() - FFloor > kKeptSteps) {
    TEditCommand* const oldest = step(FFloor);
    bytes -= oldest->heldBytes();
    oldest->release();
    ++FFloor;
  }
}

}  // namespace tess
