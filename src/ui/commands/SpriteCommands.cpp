/*
 * Appends, replaces, exports, clones and clears sprites for the File-menu and context-menu
 * commands. Each command starts with mayRun, which records the sprite file's generation, and calls
 * stillEditable after every modal dialog, because the dialog's event loop may have changed the
 * file. Each user action goes to the edit history as a single command object, so one undo reverts
 * the whole action; work done before a failure is kept in that same step. Outcomes reach the
 * status line as a summary plus notes, and message boxes are kept for failures. Add and Clone both
 * go through appendStep, which builds the selection change and selects the new rows.
 */
#include "ui/commands/SpriteCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressDialog>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/TBitmap32.h"
#include "core/editorCore.h"
#include "core/spriteEdits.h"
#include "core/spriteImport.h"
#include "core/spriteObjects.h"
#include "image/PNG.h"
#include "image/imageFile.h"
#include "image/spriteSheet.h"
#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"
#include "ui/FileChooser.h"
#include "ui/FilePaths.h"
#include "ui/QtHost.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/StatusLine.h"

namespace tess {

namespace {

// Texts of the message boxes and of the folder prompt; every error box uses kErrorCaption as its
// caption.
const char* const kNoFileOpen = "No file open!";
const char* const kCannotLoad = "Cannot load sprite image!";
const char* const kCannotAdd = "Cannot add the sprite!";
const char* const kErrorCaption = "Error!";
const char* const kFolderPrompt = "Select the directory...";
// Exports of this many sprites and more show their progress, moved on every few sprites.
constexpr std::size_t kExportProgressFrom = 500;
// With a step of 16, setValue runs at i = 0, 16, 32 and so on, so a 1000-row export moves the bar
// 63 times.
constexpr std::size_t kExportProgressStep = 16;

// Adds the platform separator only when the folder does not already end in it or in '/': folder
// "C:/out/" with id 7 gives "C:/out/7.png", while "C:/out" gets a separator inserted before
// "7.png".
QString exportPath(const QString& folder, std::int32_t id) {
  const QChar separator = QDir::separator();
  const bool endsWithSeparator = folder.endsWith(separator) || folder.endsWith(QLatin1Char('/'));
  return folder + (endsWithSeparator ? QString() : QString(separator)) + QString::number(id) +
         QStringLiteral(".png");
}

// Notes and messages name files by their bare file name, without the folder.
std::string baseName(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

// An error in words, for the status line.
std::string reasonOf(const std::exception_ptr& error) {
  // Rethrowing is how an exception_ptr is inspected. bad_alloc is caught before std::exception
  // because it derives from it; otherwise its implementation-defined what() text would be shown.
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& other) {
    return other.what();
  } catch (...) {
    return "unknown error";
  }
}

// What the status line calls an append of each kind.
std::string pastTense(const std::string& verb) {
  // Verbs other than these four come back unchanged and are used as they stand.
  if (verb == "Add") return "Added";
  if (verb == "Import") return "Imported";
  if (verb == "Paste") return "Pasted";
  if (verb == "Clone") return "Cloned";
  return verb;
}

// The rows of the last `count` sprites, which an append has just added.
QItemSelection lastRows(const TSpriteListModel& model, std::size_t count) {
  // Assumes the appended rows sit at the end of the model: with 10 rows and count 3, last is 9 and
  // first is 7. An empty model, or a count larger than the row count, gives a negative first and
  // so an empty selection.
  const int last = model.rowCount() - 1;
  const int first = last - static_cast<int>(count) + 1;
  if (count == 0 || first < 0) return {};
  return QItemSelection(model.index(first), model.index(last));
}

// The objects an edit of the sprites `ids` reaches, as a note, while an object file is open:
// the edit changes what each of them shows.
void noteObjectsReached(const TEditorCore& core, const std::vector<std::int32_t>& ids,
                        std::vector<std::string>& notes) {
  // Without an object file, no object can show the sprites, so there is nothing to note.
  if (!core.objects) return;
  std::vector<std::uint32_t> sprites;
  sprites.reserve(ids.size());
  for (const std::int32_t id : ids) {
    // Only positive ids are passed on, as the unsigned values objectsReachedNote takes.
    if (id > 0) sprites.push_back(static_cast<std::uint32_t>(id));
  }
  // An empty note means there is nothing to say, and it is not added.
  if (std::string note = objectsReachedNote(*core.objects, sprites); !note.empty()) {
    notes.push_back(std::move(note));
  }
}

}  // namespace

TEditorCore& TSpriteCommands::core() const noexcept { return FContext.core(); }

// fileMenu only decides whether a missing file is announced in a box; the context-menu forms fail
// silently.
bool TSpriteCommands::mayRun(bool fileMenu) const {
  const TSpriteFile& file = core().spriteFile;
  // A load or save lets events through while it works; changing the sprites under it would
  // corrupt what it reads or writes.
  if (core().refusedWhileBusy()) return false;
  if (!file.loaded) {
    if (fileMenu) FContext.host().showMessage(kNoFileOpen, kErrorCaption, TMsgIcon::Error);
    return false;
  }
  // stillEditable compares against this value after a dialog. Every command must therefore call
  // mayRun before stillEditable, or the comparison uses the generation of an earlier command.
  FGeneration = file.generation();
  return true;
}

// A different generation means the sprite list is no longer the one the command started on, even
// if a file is loaded again.
bool TSpriteCommands::stillEditable() const noexcept {
  const TSpriteFile& file = core().spriteFile;
  return file.loaded && !file.isBusy() && file.generation() == FGeneration;
}

TSprite* TSpriteCommands::spriteAtRow(int row) const noexcept { return FContext.spriteAtRow(row); }

// The single-row commands hand this to their history step as the selection change it carries.
TSelectionChange TSpriteCommands::selectingRow(int row) const {
  return TSelectionChange::addingRows(&FContext.selection(), row, row);
}

// Redraws only the list's viewport; the model and the selection are untouched.
void TSpriteCommands::repaintList() const { FContext.list().viewport()->update(); }

// Add

void TSpriteCommands::Add2Click() { addFromDialog(true); }

void TSpriteCommands::Add1Click() { addFromDialog(false); }

// The open dialog's setup is shared with Replace, which sets its own owner, filter and
// multiSelect, so these fields are set again on every call.
void TSpriteCommands::addFromDialog(bool fileMenu) {
  if (!mayRun(fileMenu)) return;
  TFileDialogSetup& dialog = FContext.openDialog();
  dialog.multiSelect = true;
  dialog.confirmOverwrite = false;
  dialog.owner = nullptr;
  const QStringList files = FContext.chooser().openFiles(dialog);
  // A cancelled dialog gives an empty list. The file check comes after the dialog and before any
  // file is read.
  if (files.isEmpty() || !stillEditable()) return;
  addFiles(files);
}

void TSpriteCommands::addFiles(const QStringList& Files) {
  // One picture serves every file of the command.
  TBitmap32 picture;
  // Sprites from all files collect here and are appended at the end in one step, so undo removes
  // the whole Add.
  std::vector<std::unique_ptr<TSprite>> sprites;
  // Stays empty until the first picture that can be cut into tiles; from then on it holds the
  // answer for the rest of the files.
  std::optional<bool> cutIntoTiles;
  std::vector<std::string> notes;
  // Every file chosen is added or named here with the reason.
  std::vector<std::string> leftOut;
  const char* failure = nullptr;
  qsizetype added = 0;
  // After a break, added is the index of the failing file; when every file is read it equals
  // Files.size().
  for (; added < Files.size(); ++added) {
    const QString& file = Files.at(added);
    ImageReadError error;
    bool read = false;
    try {
      // A bad_alloc from reading a huge image becomes an ordinary read failure with a reason.
      read = loadImageFile(programPath(file), picture, importAlpha(), &error);
    } catch (const std::bad_alloc&) {
      error.reason = "out of memory";
    }
    if (!read) {
      failure = kCannotLoad;
      leftOut.push_back("Cannot load " + baseName(file) + ": " + error.reason);
      break;
    }
    try {
      // Sprites made from the earlier files stay in `sprites` when this file fails.
      spritesFromPicture(picture, cutIntoTiles, sprites, baseName(file), notes);
    } catch (...) {
      failure = kCannotAdd;
      leftOut.push_back("Cannot add " + baseName(file) + ": " + reasonOf(std::current_exception()));
      break;
    }
  }
  // The command stops at the file that failed; the ones after it are not read.
  for (qsizetype later = added + 1; later < Files.size(); ++later) {
    leftOut.push_back(baseName(Files.at(later)) + ": not read, Add stopped at " +
                      baseName(Files.at(added)));
  }
  // The reasons for left-out files come first, ahead of the notes spritesFromPicture wrote about
  // fitted pictures.
  notes.insert(notes.begin(), leftOut.begin(), leftOut.end());
  // With 5 files and a failure at index 1, the tail is " from 1 of " followed by the counted 5
  // files. It is empty when no file was left out.
  const std::string fromFiles =
      leftOut.empty() ? std::string()
                      : " from " + std::to_string(added) + " of " + counted(Files.size(), "file");
  // Files added before a failing one stay added, and that is a change to save.
  if (!sprites.empty()) {
    // If the append itself fails, the box shows kCannotAdd, even over an earlier read error.
    if (!appendStep(std::move(sprites), nullptr, "Add", notes, fromFiles)) failure = kCannotAdd;
  } else if (!notes.empty()) {
    // With no sprite to add, the notes still reach the status line; with no notes either, nothing
    // is reported.
    FContext.statusLine().report("Added no sprite", notes);
  }
  if (!failure) return;
  std::string details;
  // Builds the box's details with one line per left-out file, joined by newlines.
  for (const std::string& line : leftOut) details += (details.empty() ? "" : "\n") + line;
  FContext.host().showMessageWithDetails(failure, kErrorCaption, TMsgIcon::Error, details);
}

void TSpriteCommands::spritesFromPicture(TBitmap32& picture, std::optional<bool>& cutIntoTiles,
                                         std::vector<std::unique_ptr<TSprite>>& sprites,
                                         const std::string& name,
                                         std::vector<std::string>& notes) const {
  // offersTiles decides from the size alone whether the picture can be cut into kSheetTile
  // squares.
  const bool sheet = offersTiles(picture.Width(), picture.Height());
  if (sheet && !cutIntoTiles) {
    // The tile count is whole tiles across times whole tiles down: a 96x64 picture with 32-pixel
    // tiles gives 3 * 2 = 6.
    const int tiles = (picture.Width() / kSheetTile) * (picture.Height() / kSheetTile);
    // Asked only on the first sheet. The optional keeps a "no" as well, so later sheets are added
    // whole without asking again.
    cutIntoTiles = FContext.host().askYesNo("Cut " + std::to_string(picture.Width()) + "x" +
                                                std::to_string(picture.Height()) + " image into " +
                                                std::to_string(tiles) + " sprites?",
                                            "Add", TMsgIcon::None);
  }
  // Whenever sheet holds, cutIntoTiles already has a value here, so the dereference is always of a
  // set optional.
  if (sheet && *cutIntoTiles) {
    // The result of importTiles is dropped; the tiles land in `sprites`, and no note about this
    // picture is added.
    static_cast<void>(importTiles(picture, false, sprites));
    return;
  }
  importWhole(picture, name, sprites, notes);
}

bool TSpriteCommands::appendStep(std::vector<std::unique_ptr<TSprite>> sprites,
                                 std::vector<TCloneSpritesCommand::Source>* cloneSources,
                                 const char* verb, const std::vector<std::string>& notes,
                                 const std::string& summaryTail) {
  TSpriteDocument& document = core().document;
  QItemSelectionModel& selection = FContext.selection();
  const std::size_t count = sprites.size();
  // The new rows follow the current last row, so they are known before the step is pushed: with 10
  // rows and 3 sprites, firstRow is 10 and the change adds rows 10 to 12.
  const int firstRow = FContext.model().rowCount();
  TSelectionChange change =
      TSelectionChange::addingRows(&selection, firstRow, firstRow + static_cast<int>(count) - 1);
  try {
    // A non-null cloneSources picks the clone step, which also takes the sources; the status line
    // then says "Clone" whatever verb holds.
    if (cloneSources) {
      FContext.history().push(std::make_unique<TCloneSpritesCommand>(
          document, std::move(*cloneSources), std::move(sprites), std::move(change)));
    } else {
      FContext.history().push(std::make_unique<TAppendSpritesCommand>(document, std::move(sprites),
                                                                      std::move(change), verb));
    }
  } catch (...) {
    // Nothing was appended; the sprites made for it went with the step. Whatever box the caller
    // shows keeps its words; why goes to the status line.
    FContext.statusLine().report(
        pastTense(cloneSources ? "Clone" : verb) + " no sprite",
        {"Cannot append " + counted(count, "sprite") + ": " + reasonOf(std::current_exception())});
    return false;
  }
  // The rows are read back from the model after the push rather than taken from firstRow, so an
  // append that left no rows selects and reports nothing.
  const QItemSelection added = lastRows(FContext.model(), count);
  if (!added.isEmpty()) {
    const QModelIndex first = added.first().topLeft();
    // NoUpdate moves the current index without touching the selection the step has set.
    selection.setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    FContext.list().scrollTo(first, QAbstractItemView::PositionAtTop);
    // The new rows join the selection there was; the count says so, since the next command on
    // the selection acts on all of them.
    FContext.statusLine().report(
        pastTense(cloneSources ? "Clone" : verb) + " " +
            spriteRange(count, static_cast<std::int32_t>(first.row()) + 1) + summaryTail + "; " +
            selectedText(selectedRowCount(selection.selection())),
        notes);
  }
  return true;
}

// Replace

ImportAlpha TSpriteCommands::importAlpha() const noexcept {
  // With no current version, images are composited over white, as for a version that stores no
  // alpha.
  const TVersionInfo* const version = core().currentVersion;
  return version && version->alpha ? ImportAlpha::Keep : ImportAlpha::OverWhite;
}

TSpriteCommands::TReadOutcome TSpriteCommands::readImage(const TSprite& sprite, const QString& file,
                                                         std::unique_ptr<TBitmap32>& image,
                                                         std::vector<std::string>& notes) const {
  try {
    // The picture starts as the sprite's own image, so a reader that fills only part of it leaves
    // the rest as it was; a sprite without one gets opaque black.
    TBitmap32 picture;
    if (const std::shared_ptr<const TBitmap32> own = sprite.image()) {
      // SetSizeForOverwrite leaves the pixels unset; copy_n then fills every one of them from the
      // sprite's image of the same size.
      picture.SetSizeForOverwrite(own->Width(), own->Height());
      std::copy_n(own->FBits(), picture.pixelCount(), picture.FBits());
    }
    const std::string name = baseName(file);
    ImageReadError error;
    if (!loadImageFile(programPath(file), picture, importAlpha(), &error)) {
      // A broken BMP is an error the user is told of as such; any other file is one Replace
      // does not read, with the reason on the status line.
      if (error.brokenBmp) {
        FContext.host().reportError(error.reason);
        return TReadOutcome::Reported;
      }
      notes.push_back("Cannot load " + name + ": " + error.reason);
      return TReadOutcome::NotRead;
    }
    // fittedImage may add a note about the picture called `name`, which reaches the status line
    // with the step.
    image = fittedImage(picture, name, notes);
    return TReadOutcome::Replaced;
  } catch (const std::bad_alloc&) {
    FContext.host().reportError("Out of memory.");
  } catch (const std::exception& error) {
    FContext.host().reportError(error.what());
  }
  return TReadOutcome::Reported;
}

void TSpriteCommands::Replace1Click() {
  if (!mayRun(true)) return;
  // The rows are taken before the dialog; after it, each row's sprite is looked up again.
  const std::vector<int> rows = FContext.selectedRows();
  if (rows.empty()) return;

  TFileDialogSetup& dialog = FContext.openDialog();
  dialog.fileName.clear();
  dialog.filterIndex = 1;
  dialog.multiSelect = true;
  dialog.owner = &FContext.window();
  const QStringList files = FContext.chooser().openFiles(dialog);
  // A cancelled dialog repaints the list and pushes nothing.
  if (files.isEmpty()) {
    repaintList();
    return;
  }
  if (!stillEditable()) return;

  // The i-th file goes to the i-th selected row that has a sprite. Rows replaced before a file
  // that cannot be read keep their new images, as one step.
  std::vector<TReplaceImagesCommand::Swap> replaced;
  std::vector<std::string> notes;
  // Pushes everything replaced so far as one step, and runs on every way out of the loop, so a
  // failure partway keeps the earlier replacements undoable.
  const auto pushStep = [&] {
    if (replaced.empty()) {
      if (!notes.empty()) FContext.statusLine().report("Replaced no image", notes);
      return;
    }
    const std::size_t count = replaced.size();
    // The ids are copied out before replaced is moved into the command, for the object note
    // afterwards.
    std::vector<std::int32_t> ids;
    for (const TReplaceImagesCommand::Swap& swap : replaced) ids.push_back(swap.first);
    FContext.history().push(std::make_unique<TReplaceImagesCommand>(
        core().document, std::move(replaced), TSelectionChange()));
    noteObjectsReached(core(), ids, notes);
    FContext.statusLine().report("Replaced the images of " + counted(count, "sprite"), notes);
  };
  qsizetype next = 0;
  // Files are used in order, and rows without a sprite take none: with 3 files and 5 rows where
  // the second is empty, rows 1, 3 and 4 get files 1 to 3 and row 5 is left alone.
  for (const int row : rows) {
    TSprite* const sprite = spriteAtRow(row);
    if (!sprite) continue;
    std::unique_ptr<TBitmap32> image;
    switch (readImage(*sprite, files.at(next), image, notes)) {
      case TReadOutcome::Replaced:
        break;
      case TReadOutcome::NotRead:
        // The step is pushed before the box appears, so the earlier rows are already replaced when
        // the user sees it.
        pushStep();
        FContext.host().showMessage(kCannotLoad, kErrorCaption, TMsgIcon::Error);
        return;
      case TReadOutcome::Reported:
        pushStep();
        return;
    }
    replaced.emplace_back(sprite->ID(), TSpriteImage{std::move(image), false});
    ++next;
    // Stops once every file is used; any further rows keep their images, and files beyond the last
    // row go unread.
    if (next == files.size()) break;
  }
  pushStep();
}

void TSpriteCommands::Substituir1Click() {
  // The context-menu form shows no box when no file is open.
  if (!mayRun(false)) return;
  // A row without a sprite only repaints the list.
  if (!spriteAtRow(FContext.itemIndex())) {
    repaintList();
    return;
  }

  TFileDialogSetup& dialog = FContext.openDialog();
  dialog.fileName.clear();
  dialog.filterIndex = 1;
  dialog.multiSelect = false;
  dialog.owner = &FContext.window();
  const QStringList files = FContext.chooser().openFiles(dialog);
  if (files.isEmpty()) {
    repaintList();
    return;
  }
  // Looked up again: the dialog ran an event loop.
  const TSprite* const sprite = stillEditable() ? spriteAtRow(FContext.itemIndex()) : nullptr;
  if (!sprite) return;
  std::unique_ptr<TBitmap32> image;
  std::vector<std::string> notes;
  // Unlike Replace, a file that is not read shows no box here, only the status line.
  switch (readImage(*sprite, files.first(), image, notes)) {
    case TReadOutcome::Replaced:
      break;
    case TReadOutcome::NotRead:
      FContext.statusLine().report("Replaced no image", notes);
      return;
    case TReadOutcome::Reported:
      return;
  }

  const std::int32_t id = sprite->ID();
  std::vector<TReplaceImagesCommand::Swap> replaced;
  replaced.emplace_back(id, TSpriteImage{std::move(image), false});
  FContext.history().push(std::make_unique<TReplaceImagesCommand>(
      core().document, std::move(replaced), selectingRow(FContext.itemIndex())));
  noteObjectsReached(core(), {id}, notes);
  FContext.statusLine().report("Replaced the image of sprite " + std::to_string(id), notes);
}

// Export

void TSpriteCommands::Export1Click() {
  if (!mayRun(true)) return;
  const std::vector<int> rows = FContext.selectedRows();
  // All selected rows are taken before the folder prompt, and each one is looked up again after
  // it.
  const QString folder = FContext.chooser().folder(QString::fromLatin1(kFolderPrompt), nullptr);
  if (folder.isEmpty() || !stillEditable()) return;
  // A large export shows how far it is and can be cancelled; what was written stays.
  std::unique_ptr<QProgressDialog> progress;
  // 499 rows get no progress window; 500 or more do.
  if (rows.size() >= kExportProgressFrom) {
    progress = std::make_unique<QProgressDialog>(
        QStringLiteral("Exporting %1 sprites...").arg(rows.size()), QStringLiteral("Cancel"), 0,
        static_cast<int>(rows.size()), &FContext.window());
    progress->setWindowTitle(QStringLiteral("Export"));
    progress->setWindowModality(Qt::WindowModal);
    // QProgressDialog shows itself only once the work looks likely to last longer than this delay.
    progress->setMinimumDuration(FContext.progressDelayMs());
    // With autoReset off, reaching the maximum does not reset the dialog and its cancel state.
    progress->setAutoReset(false);
  }
  std::size_t written = 0;
  std::size_t failed = 0;
  std::string failure;
  bool stopped = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (progress) {
      if (i % kExportProgressStep == 0) progress->setValue(static_cast<int>(i));
      // The progress window lets events through; the file may have changed meanwhile.
      if (progress->wasCanceled() || !stillEditable()) {
        stopped = true;
        break;
      }
    }
    const TSprite* const sprite = spriteAtRow(rows[i]);
    // Rows that have no sprite, are marked isDUmmy or have no image are skipped, and they do not
    // count as failed.
    if (!sprite || sprite->isDUmmy || !sprite->hasImage()) continue;
    std::string reason;
    if (savePngFile(*sprite->image(), programPath(exportPath(folder, sprite->ID())), &reason)) {
      ++written;
    } else if (failed++ == 0) {
      failure = std::move(reason);
      // A folder that cannot be written fails every file alike; one try says so.
      if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable()) break;
    }
  }
  const std::string where = QDir::toNativeSeparators(folder).toStdString();
  std::string summary = "Exported " + counted(written, "PNG file") + " to " + where;
  if (stopped) summary += " (stopped before the end)";
  if (failed == 0) {
    FContext.statusLine().report(summary);
    return;
  }
  const std::string reason = "Cannot write to " + where + ": " + failure;
  FContext.statusLine().report(summary, {reason});
  // The box shows the first reason only, even when several files failed.
  FContext.host().showMessage(reason, kErrorCaption, TMsgIcon::Error);
}

void TSpriteCommands::Exportar1Click() {
  if (!mayRun(false)) return;
  // The same test runs before and after the save dialog, because the sprite at the itemIndex row
  // may change or disappear while the dialog is open.
  const auto exportable = [this]() -> const TSprite* {
    const TSprite* const sprite = spriteAtRow(FContext.itemIndex());
    return sprite && !sprite->isDUmmy && sprite->hasImage() ? sprite : nullptr;
  };
  if (!exportable()) return;

  TFileDialogSetup& dialog = FContext.saveDialog();
  dialog.confirmOverwrite = false;
  dialog.owner = nullptr;
  const QString path = FContext.chooser().saveFile(dialog);
  if (path.isEmpty() || !stillEditable()) return;
  // A sprite that stopped being exportable during the dialog ends the command with no report.
  if (const TSprite* const sprite = exportable()) {
    const std::string where = QDir::toNativeSeparators(path).toStdString();
    std::string reason;
    if (savePngFile(*sprite->image(), programPath(path), &reason)) {
      FContext.statusLine().report("Exported sprite " + std::to_string(sprite->ID()) + " to " +
                                   where);
    } else {
      const std::string message = "Cannot write " + where + ": " + reason;
      FContext.statusLine().report(message);
      FContext.host().showMessage(message, kErrorCaption, TMsgIcon::Error);
    }
  }
}

// Clone

void TSpriteCommands::Clone1Click() {
  if (!mayRun(true)) return;
  // Taken once, so the copies are not copied again.
  const std::vector<int> rows = FContext.selectedRows();
  if (rows.empty()) return;

  std::vector<TCloneSpritesCommand::Source> sources;
  std::vector<std::unique_ptr<TSprite>> copies;
  // Reserving first means the push_back calls below do not reallocate; if the reservation itself
  // fails, the command ends without a message.
  try {
    sources.reserve(rows.size());
    copies.reserve(rows.size());
  } catch (...) {
    return;
  }
  std::vector<std::string> notes;
  for (const int row : rows) {
    const TSprite* const sprite = spriteAtRow(row);
    if (!sprite) continue;
    // The source is taken before the copy, so the failure note can name the sprite's id.
    const TCloneSpritesCommand::Source source = TCloneSpritesCommand::sourceOf(*sprite);
    try {
      copies.push_back(TCloneSpritesCommand::copyOf(*sprite));
    } catch (...) {
      // Copies made before a failure stay; a failure ends the command without a box, and the
      // status line says why.
      notes.push_back("Cannot copy sprite " + std::to_string(source.id) + ": " +
                      reasonOf(std::current_exception()) +
                      "; the sprites after it were not copied");
      break;
    }
    // Pushed only after its copy succeeded, which keeps sources and copies paired one for one.
    sources.push_back(source);
  }
  if (copies.empty()) {
    if (!notes.empty()) FContext.statusLine().report("Cloned no sprite", notes);
    return;
  }
  // The result is dropped because, on failure, appendStep has already written the reason on the
  // status line.
  static_cast<void>(appendStep(std::move(copies), &sources, "Clone", notes));
}

void TSpriteCommands::Clone2Click() {
  if (!mayRun(false)) return;
  if (const TSprite* const sprite = spriteAtRow(FContext.itemIndex())) {
    std::vector<TCloneSpritesCommand::Source> sources;
    std::vector<std::unique_ptr<TSprite>> copies;
    try {
      sources.push_back(TCloneSpritesCommand::sourceOf(*sprite));
      copies.push_back(TCloneSpritesCommand::copyOf(*sprite));
    } catch (...) {
      FContext.statusLine().report("Cloned no sprite",
                                   {"Cannot copy sprite " + std::to_string(sprite->ID()) + ": " +
                                    reasonOf(std::current_exception())});
      return;
    }
    // Uses the default verb and no notes; the non-null sources make it a clone step.
    if (!appendStep(std::move(copies), &sources)) return;
  } else {
    repaintList();
  }
  // Also reached when the itemIndex row has no sprite: after the repaint, the last row still
  // becomes current and is scrolled into view. An empty model leaves nothing to move to.
  const int last = FContext.model().rowCount() - 1;
  if (last < 0) return;
  const QModelIndex row = FContext.model().index(last);
  FContext.selection().setCurrentIndex(row, QItemSelectionModel::NoUpdate);
  FContext.list().scrollTo(row, QAbstractItemView::EnsureVisible);
}

// Clear

void TSpriteCommands::clearStep(const std::vector<int>& rows, TSelectionChange selection) {
  std::vector<TFlagChange> changes;
  changes.reserve(rows.size());
  for (const int row : rows) {
    if (const TSprite* const sprite = spriteAtRow(row)) {
      // clearedFlag gives the flag the sprite will have once the step runs.
      changes.push_back({sprite->ID(), clearedFlag(*sprite)});
    }
  }
  std::size_t cleared = 0;
  // A change whose new flag is set counts as cleared and any other as restored: 3 changes with 2
  // set give 2 cleared and 1 restored.
  for (const TFlagChange& change : changes) cleared += change.isDUmmy ? 1 : 0;
  const std::size_t restored = changes.size() - cleared;
  std::vector<std::int32_t> ids;
  // The ids are gathered before changes is moved into the command, for the object note afterwards.
  for (const TFlagChange& change : changes) ids.push_back(change.id);
  FContext.history().push(std::make_unique<TSetEmptyFlagsCommand>(
      core().document, std::move(changes), std::move(selection)));
  std::string summary;
  // With 2 cleared and 1 restored, the summary is "Cleared " with the count of 2, then ", restored
  // " with the count of 1.
  if (cleared > 0) summary = "Cleared " + counted(cleared, "sprite");
  if (restored > 0) {
    summary += (summary.empty() ? "Restored " : ", restored ") + counted(restored, "sprite");
  }
  std::vector<std::string> notes;
  noteObjectsReached(core(), ids, notes);
  // An empty summary, which happens when no row had a sprite, leaves the status line as it was.
  if (!summary.empty()) FContext.statusLine().report(summary, notes);
}

void TSpriteCommands::Clear1Click() {
  if (!mayRun(true)) return;
  const std::vector<int> rows = FContext.selectedRows();
  if (rows.empty()) return;
  // The File-menu form carries an empty selection change, while the context-menu form carries its
  // row.
  clearStep(rows, TSelectionChange());
}

void TSpriteCommands::Clear2Click() {
  if (!mayRun(false)) return;
  if (spriteAtRow(FContext.itemIndex())) {
    // The same row is passed as the one to clear and as the one to add to the step's selection.
    clearStep({FContext.itemIndex()}, selectingRow(FContext.itemIndex()));
  } else {
    repaintList();
  }
}

}  // namespace tess
