/*
 * Turns sprite sheets, dropped files and clipboard images into new sprites, writes selected
 * sprites out as one sheet, copies an image to the clipboard, and runs the selection commands of
 * the sprite list. Each command first asks TSpriteCommands whether it may run. After any dialog or
 * progress window it checks again that the file can still be edited, because those windows run
 * event loops. New sprites are gathered into a vector together with notes for the status line,
 * then handed to appendStep as one history step. Failures are reported in error boxes built from
 * the three shared texts.
 */
#include "ui/commands/BulkCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressDialog>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/TBitmap32.h"
#include "core/editorCore.h"
#include "core/spriteAnalysis.h"
#include "core/spriteEdits.h"
#include "core/spriteImport.h"
#include "fileio/AtomicFile.h"
#include "image/PNG.h"
#include "image/imageFile.h"
#include "image/spriteSheet.h"
#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"
#include "ui/FileChooser.h"
#include "ui/FilePaths.h"
#include "ui/QtHost.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/SelectRows.h"
#include "ui/commands/SpriteCommands.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/StatusLine.h"

namespace tess {

namespace {

const char* const kErrorCaption = "Error!";
const char* const kCannotLoad = "Cannot load sprite image!";
const char* const kCannotAdd = "Cannot add the sprite!";

// Reads an image file; false for anything that is not a PNG or BMP image the readers accept,
// with the reason in `reason`.
bool readImage(const QString& file, TBitmap32& picture, ImportAlpha alpha, std::string& reason) {
  // Filled by loadImageFile; only its reason is kept, and only when the load fails.
  ImageReadError error;
  try {
    if (loadImageFile(programPath(file), picture, alpha, &error)) return true;
    reason = std::move(error.reason);
  } catch (const std::bad_alloc&) {
    reason = "out of memory";
  }
  return false;
}

// The file name without its folder, used in notes and messages, such as "tiles.png" for a full
// path ending in that name.
std::string baseName(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

}  // namespace

TBitmap32 bitmapFromImage(const QImage& image) {
  TBitmap32 bitmap;
  // A null image gives an empty default bitmap rather than a 0x0 conversion.
  if (image.isNull()) return bitmap;
  // Conversion to ARGB32 gives 4 bytes per pixel, so each scan line can be copied whole.
  const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  bitmap.SetSizeForOverwrite(straight.width(), straight.height());
  // Copied row by row because a QImage scan line may be padded past width*4 bytes. A 3x2 image
  // copies 12 bytes twice, and row 1 starts 3 elements into FBits.
  for (int y = 0; y < straight.height(); ++y) {
    std::memcpy(bitmap.FBits() + static_cast<std::size_t>(y) * straight.width(),
                straight.constScanLine(y), static_cast<std::size_t>(straight.width()) * 4);
  }
  return bitmap;
}

QImage imageFromBitmap(const TBitmap32& bitmap) {
  // Rows are copied from the bitmap into the scan lines, which keeps any row padding of the QImage
  // out of the pixel data.
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::memcpy(image.scanLine(y), bitmap.FBits() + static_cast<std::size_t>(y) * bitmap.Width(),
                static_cast<std::size_t>(bitmap.Width()) * 4);
  }
  return image;
}

TBulkCommands::TBulkCommands(const TCommandContext& context, TSpriteCommands& commands)
    : FContext(context), FCommands(commands) {
  // The dialog settings are filled in once here. The owner and the multi-select flag are set again
  // on each use.
  FSheetOpenDialog.title = QStringLiteral("Import sprite sheet");
  FSheetOpenDialog.filter =
      QStringLiteral("Images (*.png *.bmp);;PNG File (*.png);;Bitmap File (*.bmp)");
  FSheetSaveDialog.title = QStringLiteral("Export as sprite sheet");
  FSheetSaveDialog.filter = QStringLiteral("PNG File (*.png)");
  FSheetSaveDialog.defaultSuffix = QStringLiteral("png");
  FSheetSaveDialog.confirmOverwrite = true;
}

// Sprite sheets

void TBulkCommands::ImportSheet1Click() {
  if (!FCommands.mayRun(true)) return;
  FSheetOpenDialog.multiSelect = false;
  FSheetOpenDialog.owner = &FContext.window();
  const QStringList files = FContext.chooser().openFiles(FSheetOpenDialog);
  // An empty list means the dialog was cancelled. Editing may also have become impossible while
  // the dialog was open.
  if (files.isEmpty() || !FCommands.stillEditable()) return;

  IEditorHost& host = FContext.host();
  TBitmap32 sheet;
  std::string reason;
  if (!readImage(files.first(), sheet, FCommands.importAlpha(), reason)) {
    FContext.statusLine().report("Cannot load " + baseName(files.first()) + ": " + reason);
    host.showMessage(kCannotLoad, kErrorCaption, TMsgIcon::Error);
    return;
  }
  // isSheetSize decides what is accepted. The refusal shows the actual width and height so the
  // user can see how far off the image is.
  if (!isSheetSize(sheet.Width(), sheet.Height())) {
    host.showMessage("The image is " + std::to_string(sheet.Width()) + "x" +
                         std::to_string(sheet.Height()) +
                         " pixels: a sprite sheet must be a multiple of 32 pixels wide and high.",
                     kErrorCaption, TMsgIcon::Error);
    return;
  }

  // The range is the count of tile rows, and importTiles reports the row it has reached. No cancel
  // button is offered because the label for it is an empty string.
  QProgressDialog progress(QStringLiteral("Cutting the sheet into sprites..."), QString(), 0,
                           sheet.Height() / kSheetTile, &FContext.window());
  progress.setWindowTitle(QStringLiteral("Import sprite sheet"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(FContext.progressDelayMs());
  std::vector<std::unique_ptr<TSprite>> sprites;
  std::size_t leftOut = 0;
  try {
    leftOut = importTiles(sheet, skipTransparentTiles, sprites,
                          [&](int row, int) { progress.setValue(row); });
  } catch (...) {
    host.showMessage(kCannotAdd, kErrorCaption, TMsgIcon::Error);
    return;
  }
  progress.reset();
  // The progress window let events through: the file may have gone meanwhile.
  if (!FCommands.stillEditable()) return;
  // With skipping on, a sheet whose every tile is transparent yields no sprites, and that case
  // gets its own message.
  if (sprites.empty()) {
    host.showMessage("Every tile of the sheet is fully transparent: no sprite was added.",
                     kErrorCaption, TMsgIcon::Error);
    return;
  }
  std::vector<std::string> notes;
  // Example: if 5 tiles were skipped in "a.png", the note reads "a.png: " followed by counted(5,
  // ...) and then " left out".
  if (leftOut > 0) {
    notes.push_back(baseName(files.first()) + ": " + counted(leftOut, "fully transparent tile") +
                    " left out");
  }
  if (!FCommands.appendStep(std::move(sprites), nullptr, "Import", notes)) {
    host.showMessage(kCannotAdd, kErrorCaption, TMsgIcon::Error);
  }
}

void TBulkCommands::ExportSheet1Click() {
  if (!FCommands.mayRun(true)) return;
  const std::vector<int> rows = FContext.selectedRows();
  std::vector<const TSprite*> sprites;
  // Rows without a sprite are dropped here. This first list is used only to decide whether
  // anything is exported and to bound the column count.
  for (const int row : rows) {
    if (const TSprite* const sprite = FContext.spriteAtRow(row)) sprites.push_back(sprite);
  }
  if (sprites.empty()) return;

  const int suggested = defaultSheetColumns(sprites.size());
  const std::optional<int> columns = FContext.chooser().number(
      QStringLiteral("Export as sprite sheet"), QStringLiteral("Columns:"), suggested, 1,
      static_cast<int>(std::min<std::size_t>(sprites.size(), 1024)), &FContext.window());
  if (!columns || !FCommands.stillEditable()) return;
  FSheetSaveDialog.owner = &FContext.window();
  const QString path = FContext.chooser().saveFile(FSheetSaveDialog);
  if (path.isEmpty() || !FCommands.stillEditable()) return;

  // The dialogs ran event loops: look the sprites up again by their rows.
  std::vector<const TBitmap32*> tiles;
  // Keeps each image alive through the shared pointer while `tiles` holds raw pointers into them.
  std::vector<std::shared_ptr<const TBitmap32>> held;  // the images, while the sheet is made
  for (const int row : rows) {
    const TSprite* const sprite = FContext.spriteAtRow(row);
    if (!sprite) continue;
    // A sprite for which isDUmmy holds gets a null tile, which keeps its place in the sheet's
    // order.
    held.push_back(!sprite->isDUmmy ? sprite->image() : nullptr);
    tiles.push_back(held.back().get());
  }
  try {
    const TBitmap32 sheet = assembleSheet(tiles, *columns);
    const std::optional<std::vector<std::uint8_t>> png = bitmapToPng(sheet);
    // A failed encoding is turned into an exception so that it is reported by the same box as a
    // failed write.
    if (!png) throw std::runtime_error("the sheet could not be encoded");
    writeFileAtomically(programPath(path), png->data(), png->size());
    FContext.statusLine().report("Exported " + counted(tiles.size(), "sprite") + " as a " +
                                 std::to_string(sheet.Width()) + "x" +
                                 std::to_string(sheet.Height()) + " sheet to " +
                                 QDir::toNativeSeparators(path).toStdString());
  } catch (const std::exception& error) {
    FContext.host().showMessage(std::string("Cannot save the sprite sheet: ") + error.what(),
                                kErrorCaption, TMsgIcon::Error);
  }
}

// Drops and the clipboard

void TBulkCommands::dropFiles(const QStringList& files) {
  if (!FCommands.mayRun(true)) return;
  // A single bitmap is reused for every file; each read fills it again.
  TBitmap32 picture;
  std::vector<std::unique_ptr<TSprite>> sprites;
  // The same optional is passed for every file, so whatever one file's call sets it to is seen by
  // the calls for later files.
  std::optional<bool> cutIntoTiles;
  std::vector<std::string> notes;
  QStringList others;
  bool failed = false;
  for (const QString& file : files) {
    std::string reason;
    if (!readImage(file, picture, FCommands.importAlpha(), reason)) {
      // An unreadable file does not stop the loop. It is listed for the error box and also noted
      // for the status line.
      others << QFileInfo(file).fileName();
      notes.push_back("Cannot load " + baseName(file) + ": " + reason);
      continue;
    }
    try {
      FCommands.spritesFromPicture(picture, cutIntoTiles, sprites, baseName(file), notes);
    } catch (...) {
      failed = true;
      // A failure while making sprites stops the loop, but the sprites gathered from earlier files
      // are still appended below.
      break;
    }
  }
  if (!sprites.empty()) {
    if (!FCommands.appendStep(std::move(sprites), nullptr, "Add", notes)) failed = true;
  } else if (!notes.empty()) {
    FContext.statusLine().report("Added no sprite", notes);
  }
  if (failed) FContext.host().showMessage(kCannotAdd, kErrorCaption, TMsgIcon::Error);
  if (!others.isEmpty()) {
    FContext.host().showMessage("These files are not PNG or BMP images and were not added:\n" +
                                    others.join(QLatin1Char('\n')).toStdString(),
                                kErrorCaption, TMsgIcon::Error);
  }
}

void TBulkCommands::Paste1Click() {
  if (!FCommands.mayRun(true)) return;
  // Only an image on the clipboard counts; text or other data gives a null QImage.
  const QImage image = QApplication::clipboard()->image();
  if (image.isNull()) {
    FContext.host().showMessage("The clipboard holds no image.", kErrorCaption, TMsgIcon::Error);
    return;
  }
  std::vector<std::unique_ptr<TSprite>> sprites;
  std::optional<bool> cutIntoTiles;
  std::vector<std::string> notes;
  try {
    TBitmap32 picture = bitmapFromImage(image);
    FCommands.spritesFromPicture(picture, cutIntoTiles, sprites, "The pasted image", notes);
  } catch (...) {
    FContext.host().showMessage(kCannotAdd, kErrorCaption, TMsgIcon::Error);
    return;
  }
  if (!FCommands.appendStep(std::move(sprites), nullptr, "Paste", notes)) {
    FContext.host().showMessage(kCannotAdd, kErrorCaption, TMsgIcon::Error);
  }
}

void TBulkCommands::CopyImage1Click() {
  if (!FCommands.mayRun(true)) return;
  // With no current item the row is -1, which gives no sprite, and nothing happens.
  const TSprite* const sprite = FContext.spriteAtRow(FContext.list().currentIndex().row());
  if (!sprite || sprite->isDUmmy || !sprite->hasImage()) return;
  QApplication::clipboard()->setImage(imageFromBitmap(*sprite->image()));
  FContext.statusLine().report("Copied the image of sprite " + std::to_string(sprite->ID()));
}

// Selecting

template <typename Predicate>
int TBulkCommands::selectSprites(Predicate wanted) {
  // Returns the count that selectRowsWhere reports, which the Empty command shows.
  return selectRowsWhere(FContext.model(), FContext.selection(), wanted);
}

void TBulkCommands::SelectAll1Click() {
  if (!FCommands.mayRun(true)) return;
  FContext.list().selectAll();
  reportSelection("");
}

void TBulkCommands::SelectNone1Click() {
  if (!FCommands.mayRun(true)) return;
  FContext.selection().clearSelection();
  reportSelection("");
}

void TBulkCommands::InvertSelection1Click() {
  if (!FCommands.mayRun(true)) return;
  TSpriteListModel& model = FContext.model();
  // An empty list is left alone: there would be no first or last index to build the range from.
  if (model.rowCount() == 0) return;
  const QItemSelection all(model.index(0), model.index(model.rowCount() - 1));
  // Toggling the range that spans every row flips each row's selected state in one call.
  FContext.selection().select(all, QItemSelectionModel::Toggle);
  reportSelection("");
}

void TBulkCommands::SelectDuplicates1Click() {
  if (!FCommands.mayRun(true)) return;
  const TDuplicateGroups groups = findDuplicates(FContext.core().spriteFile.Sprites);
  // Every member of a group but its first, the one with the lowest ID.
  std::vector<bool> duplicate(FContext.core().spriteFile.Sprites.size() + 1, false);
  std::size_t found = 0;
  for (const auto& group : groups) {
    for (std::size_t i = 1; i < group.size(); ++i) {
      duplicate[static_cast<std::size_t>(group[i])] = true;
      ++found;
    }
  }
  selectSprites([&](const TSprite& sprite) {
    // IDs beyond the vector are treated as not duplicate.
    const auto id = static_cast<std::size_t>(sprite.ID());
    return id < duplicate.size() && duplicate[id];
  });
  FContext.statusLine().report("Selected " + counted(found, "duplicate sprite"));
  // Example: groups {3,7,9} and {4,5} mark 7, 9 and 5, so the text is "Found 3 duplicates of other
  // sprites in 2 groups."
  const std::string text =
      found == 0 ? std::string("No duplicate sprites found.")
                 : "Found " + std::to_string(found) + (found == 1 ? " duplicate" : " duplicates") +
                       " of other sprites in " + std::to_string(groups.size()) +
                       (groups.size() == 1 ? " group." : " groups.");
  FContext.host().showMessage(text, "Select duplicates", TMsgIcon::None);
}

void TBulkCommands::SelectEmpty1Click() {
  if (!FCommands.mayRun(true)) return;
  const int found = selectSprites([](const TSprite& sprite) { return showsNothing(sprite); });
  FContext.statusLine().report("Selected " +
                               counted(static_cast<std::size_t>(found), "empty sprite"));
}

void TBulkCommands::reportSelection(const std::string& kind) {
  // Counted by ranges: a list of every selected row of a million would cost more than the
  // selecting did.
  std::size_t selected = 0;
  for (const QItemSelectionRange& range : FContext.selection().selection()) {
    // Example: selected rows 2 to 5 and row 9 form two ranges, of heights 4 and 1, giving a count
    // of 5.
    selected += static_cast<std::size_t>(range.height());
  }
  FContext.statusLine().report("Selected " + counted(selected, kind.empty() ? "sprite" : kind));
}

}  // namespace tess
