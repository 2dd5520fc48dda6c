/*
 * Opens a client assets folder in a browsing window and moves sprites between it and the open
 * sprite file. TAssetCommands opens a folder into a TAssetStore and hands it to the window
 * context. It also adds client sprites to the file by cutting each into tiles and appending them
 * in one step, and writes selected file sprites as sheets into a folder's catalog. TfrmAssets
 * shows a store through a grid model and view that both point into it, so a store is swapped only
 * after both let go. Its button and context menu send the selected IDs back to addSprites.
 */
#include "ui/windows/TfrmAssets.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include "assets/assetImport.h"
#include "assets/assetStore.h"
#include "assets/assetTiles.h"
#include "assets/sheetWriter.h"
#include "core/editorCore.h"
#include "core/spriteEdits.h"
#include "core/wording.h"
#include "platform/platform.h"
#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"
#include "ui/FilePaths.h"
#include "ui/QtHost.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/SpriteCommands.h"
#include "ui/views/AssetsGridModel.h"
#include "ui/views/AssetsGridView.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmMain.h"

namespace tess {

namespace {

const char* const kErrorCaption = "Error!";
// The status line names this many of a catalog's unusable entries; the rest are counted.
constexpr std::size_t kProblemsShown = 3;

// Paths in messages use the platform's native separators, such as backslashes on Windows.
std::string shownPath(const std::string& path) {
  return QDir::toNativeSeparators(qtPath(path)).toStdString();
}

// Names a sheet type by its cell width and height, in the form "64x32".
std::string typeName(assets::TSheetType type) {
  return std::to_string(assets::cellWidth(type)) + "x" + std::to_string(assets::cellHeight(type));
}

std::vector<std::string> problemNotes(const std::vector<std::string>& problems) {
  std::vector<std::string> notes;
  // Five problems give three named notes and a fourth, "and 2 more entries left out".
  for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i) {
    notes.push_back("Left out of the catalog: " + problems[i]);
  }
  if (problems.size() > kProblemsShown) {
    notes.push_back("and " + groupedNumber(problems.size() - kProblemsShown) +
                    " more entries left out");
  }
  return notes;
}

std::optional<std::int64_t> typedId(const QString& text) {
  // Blanks around the text are trimmed, and the whole rest must parse in base 10: "  42 " gives
  // 42, while "", "4x" or a value past the int64 range give none.
  const std::string digits = text.trimmed().toStdString();
  std::int64_t value = 0;
  const char* const last = digits.data() + digits.size();
  const auto [end, error] = std::from_chars(digits.data(), last, value, 10);
  if (digits.empty() || error != std::errc() || end != last) return std::nullopt;
  return value;
}

// The catalog in `folder` to add sheets to: the one there, or a new empty one.
bool targetCatalog(const std::string& folder, assets::TAssetCatalog& catalog, std::string& reason) {
  const std::filesystem::path path = platform::pathFromUtf8(folder) / assets::kCatalogFileName;
  std::error_code error;
  // An error while checking existence counts as absent, so the folder test below decides.
  if (std::filesystem::exists(path, error))
    return catalog.read(platform::utf8FromPath(path), reason);
  if (!std::filesystem::is_directory(platform::pathFromUtf8(folder), error)) {
    reason = "not a folder";
    return false;
  }
  // With no catalog file yet, the empty list is parsed as if read from the catalog path, so the
  // new catalog carries that path.
  return catalog.parse("[]\n", platform::utf8FromPath(path), reason);
}

}  // namespace

// The commands

void TAssetCommands::OpenAssets1Click() {
  const QString path = FContext.chooser().folder(
      QStringLiteral("Select the client's assets folder..."), &FContext.window());
  // An empty path means the chooser was cancelled.
  if (path.isEmpty()) return;
  openAssets(path);
}

bool TAssetCommands::openAssets(const QString& path) {
  auto store = std::make_unique<assets::TAssetStore>();
  std::string reason;
  // On failure the window is left as it was, and the reason goes to both the status line and a
  // message box.
  if (!store->open(programPath(path), reason)) {
    const std::string message = "Cannot open client assets: " + reason;
    FContext.statusLine().report(message);
    FContext.host().showMessage(message, kErrorCaption, TMsgIcon::Error);
    return false;
  }
  const assets::TAssetCatalog& catalog = store->catalog();
  // The sheet counts are summed in 64 bits for the summary.
  std::uint64_t sprites = 0;
  for (const assets::TSheetEntry& sheet : catalog.sheets()) {
    sprites += static_cast<std::uint64_t>(sheet.count());
  }
  const std::string summary = "Opened client assets: " + counted(sprites, "sprite") + " in " +
                              counted(catalog.sheets().size(), "sheet") + " from " +
                              shownPath(catalog.folder());
  // Summary and notes read the catalog while the store is still held here, before it is handed to
  // the context.
  const std::vector<std::string> notes = problemNotes(catalog.problems());
  FContext.showAssets(std::move(store));
  FContext.statusLine().report(summary, notes);
  return true;
}

void TAssetCommands::addSprites(assets::TAssetStore& store, std::span<const std::int64_t> ids) {
  // Nothing happens when the file may not be edited now or no IDs were given.
  if (!FCommands.mayRun(true) || ids.empty()) return;
  // Every tile first, so that a sheet that cannot be read leaves the file as it was.
  std::vector<std::unique_ptr<TSprite>> sprites;
  std::size_t transparent = 0;
  TBitmap32 image;
  for (const std::int64_t id : ids) {
    std::string reason;
    // The first client sprite that cannot be read ends the command with nothing appended, since
    // all sprites are gathered before appendStep.
    if (!store.spriteImage(id, image, reason)) {
      const std::string message = "Cannot read client sprite " + std::to_string(id) + ": " + reason;
      FContext.statusLine().report("Added no sprite", {message});
      FContext.host().showMessage(message, kErrorCaption, TMsgIcon::Error);
      return;
    }
    // Every tile becomes one sprite, in order. A null tile is counted as fully transparent and
    // becomes an empty TSprite, so later tiles keep their positions.
    for (std::unique_ptr<TBitmap32>& tile : assets::cutIntoTiles(image)) {
      if (tile) {
        sprites.push_back(spriteWithImage(std::move(tile)));
      } else {
        ++transparent;
        sprites.push_back(std::make_unique<TSprite>());
      }
    }
  }
  std::vector<std::string> notes;
  if (transparent > 0) {
    notes.push_back(counted(transparent, "fully transparent tile") + " added as empty");
  }
  // The suffix names how many client sprites the step came from; a refusal from appendStep is
  // shown in a box.
  if (!FCommands.appendStep(std::move(sprites), nullptr, "Add", notes,
                            " from " + counted(ids.size(), "client sprite"))) {
    FContext.host().showMessage("Cannot add the sprite!", kErrorCaption, TMsgIcon::Error);
  }
}

void TAssetCommands::ExportAssets1Click() {
  if (!FCommands.mayRun(true)) return;
  const std::vector<int> rows = FContext.selectedRows();
  if (rows.empty()) return;
  const QString folder = FContext.chooser().folder(
      QStringLiteral("Select the client's assets folder..."), &FContext.window());
  // Editability is checked again after each dialog, because the file's state may have changed
  // while the dialog was open.
  if (folder.isEmpty() || !FCommands.stillEditable()) return;
  // Only 0 to kSheetTypeCount - 1 can be entered, starting at 0; cancelling gives none.
  const std::optional<int> type = FContext.chooser().number(
      QStringLiteral("Export as client sheets"),
      QStringLiteral("Sprite size: 0 = 32x32, 1 = 32x64, 2 = 64x32, 3 = 64x64"), 0, 0,
      assets::kSheetTypeCount - 1, &FContext.window());
  if (!type || !FCommands.stillEditable()) return;
  // The chooser's range keeps the number within the sheet types, so sheetTypeFrom gives a value
  // here.
  const assets::TSheetType sheetType = *assets::sheetTypeFrom(*type);

  // The dialogs ran event loops: the rows are looked up only now.
  std::vector<std::int32_t> ids;
  ids.reserve(rows.size());
  for (const int row : rows) {
    // Rows that no longer hold a sprite are skipped, so ids can be shorter than rows.
    if (const TSprite* const sprite = FContext.spriteAtRow(row)) {
      ids.push_back(sprite->ID());
    }
  }
  // Each refusal puts the same text on the status line and in a message box.
  const auto refuse = [this](const std::string& why) {
    const std::string message = "Cannot export as client sheets: " + why;
    FContext.statusLine().report(message);
    FContext.host().showMessage(message, kErrorCaption, TMsgIcon::Error);
  };
  std::string reason;
  std::vector<TBitmap32> sprites;
  if (!assets::assembleSprSprites(FContext.core().spriteFile, ids, sheetType, sprites, reason)) {
    // The reason is followed by the chosen cell size in parentheses.
    refuse("the " + reason + " (" + typeName(sheetType) + ")");
    return;
  }
  assets::TAssetCatalog catalog;
  const std::string where = programPath(folder);
  if (!targetCatalog(where, catalog, reason)) {
    refuse(shownPath(where) + ": " + reason);
    return;
  }
  // writeSheets gets pointers into sprites, which stays alive until it returns.
  std::vector<const TBitmap32*> pointers;
  pointers.reserve(sprites.size());
  for (const TBitmap32& sprite : sprites) pointers.push_back(&sprite);
  assets::TSheetsWritten written;
  if (!assets::writeSheets(catalog, pointers, sheetType, std::nullopt, written, reason)) {
    refuse(reason);
    return;
  }
  // The report counts the IDs asked for and gives the range of IDs the written sheets received.
  FContext.statusLine().report("Exported " + counted(ids.size(), "sprite") + " as " +
                               counted(written.sheets.size(), "client sheet") + " (" +
                               idRange(written.firstId, written.lastId) + ") to " +
                               shownPath(where));
  // The assets window showing that folder shows what was added.
  if (TfrmAssets* const window = FContext.assetsWindow()) {
    // Only a window showing the same catalog file is refreshed, from a freshly opened store; if
    // that reopen fails, the window keeps the store it had.
    if (window->store() && window->store()->catalog().path() == catalog.path()) {
      auto fresh = std::make_unique<assets::TAssetStore>();
      if (fresh->open(catalog.path(), reason)) window->setSource(std::move(fresh));
    }
  }
}

// The window

TfrmAssets::TfrmAssets(TfrmMain& main, TAssetCommands& commands)
    : TChildWindow(main), FCommands(commands) {
  setFont(TfrmMain::windowFont());
  setWindowTitle(QStringLiteral("Client assets"));
  setWindowIcon(main.windowIcon());
  setAcceptDrops(true);

  model = new TAssetsGridModel(this);
  grid = new TAssetsGridView(this);
  grid->setFont(font());
  grid->setModel(model);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);

  gridMenu = new QMenu(this);
  AddToSpriteFile1 = gridMenu->addAction(QStringLiteral("Add to sprite file"));
  // The context menu entry and the button run the same slot.
  connect(AddToSpriteFile1, &QAction::triggered, this, &TfrmAssets::btnAddClick);
  connect(grid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { gridMenu->popup(grid->viewport()->mapToGlobal(pos)); });

  edtSearch = new QLineEdit(this);
  edtSearch->setPlaceholderText(QStringLiteral("Sprite ID"));
  // At most ten digits can be typed, so typedId never sees a value beyond int64.
  edtSearch->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), this));
  // Return in the search box acts as the Go button.
  connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmAssets::btnGoClick);
  btnGo = new QPushButton(QStringLiteral("Go"), this);
  connect(btnGo, &QPushButton::clicked, this, &TfrmAssets::btnGoClick);
  btnAdd = new QPushButton(QStringLiteral("Add to sprite file"), this);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmAssets::btnAddClick);
  lblInfo = new QLabel(this);
  lblInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Sheet file names are long hashes; they must not widen the window.
  lblInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("ID:"), this));
  controls->addWidget(edtSearch, 1);
  controls->addWidget(btnGo);
  controls->addSpacing(8);
  controls->addWidget(btnAdd);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(controls);
  layout->addWidget(grid, 1);
  layout->addWidget(lblInfo);
}

TfrmAssets::~TfrmAssets() {
  // The grid paints from the store and the model points into its catalog: both let go first.
  grid->setStore(nullptr);
  model->setCatalog(nullptr);
}

void TfrmAssets::setSource(std::unique_ptr<assets::TAssetStore> store) {
  // Grid and model let go of the old store before FStore is replaced, so it is destroyed while
  // nothing points into it. A null store leaves both empty.
  grid->setStore(nullptr);
  model->setCatalog(nullptr);
  FStore = std::move(store);
  if (FStore) model->setCatalog(&FStore->catalog());
  grid->setStore(FStore.get());
  // The view starts at the top for the new catalog.
  grid->verticalScrollBar()->setValue(0);
  showSummary();
}

void TfrmAssets::showSummary() {
  if (!FStore) {
    lblInfo->clear();
    return;
  }
  const assets::TAssetCatalog& catalog = FStore->catalog();
  // Sprites are counted by the model's rows.
  lblInfo->setText(
      QString::fromStdString(counted(static_cast<std::uint64_t>(model->rowCount()), "sprite") +
                             " in " + counted(catalog.sheets().size(), "sheet")));
  setWindowTitle(
      QStringLiteral("Client assets - %1").arg(QDir::toNativeSeparators(qtPath(catalog.folder()))));
}

std::vector<std::int64_t> TfrmAssets::selectedIds() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : grid->selectionModel()->selection()) {
    // Selection ranges are flattened into rows, then sorted and deduplicated: ranges 5–7 and 2–3
    // give rows 2, 3, 5, 6, 7, so IDs come out in row order.
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<std::int64_t> ids;
  ids.reserve(rows.size());
  for (const int row : rows) {
    // Rows for which the model has no ID are dropped.
    if (const auto id = model->idAt(row)) ids.push_back(*id);
  }
  return ids;
}

void TfrmAssets::btnGoClick() {
  const std::optional<std::int64_t> id = typedId(edtSearch->text());
  // Nothing happens for text that is not a number, or while no store is open.
  if (!id || !FStore) return;
  const std::optional<int> row = model->rowOf(*id);
  if (!row) {
    // A missing ID is told apart by the highest one: with 5000 highest, 6000 is beyond the last
    // one and 3000 is in no sheet.
    const std::int64_t highest = FStore->catalog().highestId();
    lblInfo->setText(
        *id > highest
            ? QStringLiteral("Sprite %1 is beyond the last one (%2).").arg(*id).arg(highest)
            : QStringLiteral("No sheet holds sprite %1.").arg(*id));
    return;
  }
  const QModelIndex found = model->index(*row);
  // The found cell becomes the current cell and the only one selected, so Add to sprite file then
  // takes just it.
  grid->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
  grid->scrollTo(found, QAbstractItemView::EnsureVisible);
  const assets::TSheetEntry* const sheet = model->sheetAt(*row);
  lblInfo->setText(QStringLiteral("Sprite %1: %2 in %3")
                       .arg(*id)
                       .arg(QString::fromStdString(typeName(sheet->type)))
                       .arg(QString::fromStdString(sheet->file)));
}

void TfrmAssets::btnAddClick() {
  if (!FStore) return;
  const std::vector<std::int64_t> ids = selectedIds();
  // An empty selection gives no IDs, which addSprites ignores.
  FCommands.addSprites(*FStore, ids);
}

// Room for seven 64x64 cells across and four lines.
QSize TfrmAssets::sizeHint() const {
  const QSize cell = grid->cellSize();
  // The width adds the vertical scrollbar, so seven cells fit beside it.
  return QSize(7 * cell.width() + grid->verticalScrollBar()->sizeHint().width() + 16,
               4 * cell.height() + btnGo->sizeHint().height() + lblInfo->sizeHint().height() + 24);
}

void TfrmAssets::closeEvent(QCloseEvent* event) {
  TfrmMain& main = mainWindow();
  // The pointer is cleared only while it still names this window.
  if (main.assetsDialog == this) main.assetsDialog = nullptr;
  event->accept();
}

void TfrmAssets::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasFormat(QString::fromLatin1(kAssetIdsMimeType))) {
    event->ignore();
    return;
  }
  // Drags carrying asset IDs are accepted with IgnoreAction, so they are taken here without a copy
  // or move; other drags are ignored.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}

void TfrmAssets::dragMoveEvent(QDragMoveEvent* event) {
  if (!event->mimeData()->hasFormat(QString::fromLatin1(kAssetIdsMimeType))) {
    event->ignore();
    return;
  }
  // Accepted as in dragEnterEvent, so the drag stays taken while it moves over the window.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}

void TfrmAssets::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasFormat(QString::fromLatin1(kAssetIdsMimeType))) {
    event->ignore();
    return;
  }
  // The drop is accepted with IgnoreAction, and nothing is added from it.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}

}  // namespace tess
