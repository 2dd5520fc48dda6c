/*
 * Moves objects between the open pair and another client's pair of sprite and object files. In
 * import mode it reads the other pair, checks the typed IDs against that pair's objects, plans the
 * import against the open files, and pushes one undoable command that adds the sprites and objects
 * and selects the new rows. In export mode it writes the chosen objects of the open object file as
 * a new pair, in the version picked in the combo box. Both paths start in btnExecuteClick, report
 * to the main window's status line and close the window. closeEvent clears the main window's
 * transferDialog pointer.
 */
#include "ui/windows/TfrmObjectTransfer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/editorCore.h"
#include "core/idList.h"
#include "core/objectPair.h"
#include "core/spriteObjects.h"
#include "core/wording.h"
#include "ui/FilePaths.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/NewPair.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmMain.h"
#include "ui/windows/VersionCombo.h"

namespace tess {

namespace {

// Position c names the category of edtIds[c] and chosen[c]; chosenIn also indexes it with
// problem.category, so the order must match the rows the constructor builds.
const char* const kCategoryLabels[] = {"Items", "Outfits", "Effects", "Missiles"};

// A list as typed, spaces left out; none when nothing is typed.
std::optional<std::string> listOf(const QLineEdit& edit) {
  std::string text = edit.text().toStdString();
  // Blanks are removed everywhere, so "100 - 120, 305" becomes "100-120,305"; a field holding only
  // blanks counts as nothing typed.
  std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
  if (text.empty()) return std::nullopt;
  return text;
}

// The IDs chosen over all categories together; zero means the user named nothing in any row.
std::size_t chosenCount(const TObjectChoice& chosen) {
  std::size_t count = 0;
  for (const auto& ids : chosen) count += ids.size();
  return count;
}

}  // namespace

// The mode is fixed for the window's life; the import and export variants differ in their labels,
// their dialogs and whether the version box exists.
TfrmObjectTransfer::TfrmObjectTransfer(TfrmMain& main, Mode mode)
    : TChildWindow(main), FMode(mode) {
  const bool importing = mode == Mode::Import;
  setFont(TfrmMain::windowFont());
  setWindowTitle(importing ? QStringLiteral("Import objects") : QStringLiteral("Export objects"));
  resize(sizeHint());

  auto* sprLabel = new QLabel(importing ? QStringLiteral("From") : QStringLiteral("To"), this);
  sprLabel->setGeometry(8, 10, 60, 17);
  edtSpr = new QLineEdit(this);
  edtSpr->setGeometry(72, 8, 289, 21);
  edtSpr->setPlaceholderText(importing ? QStringLiteral("The other client's sprite file")
                                       : QStringLiteral("The new sprite file"));
  // textEdited fires only for the user's typing, not for setText, so btnSprClick calls
  // followSpriteFile itself after filling the field.
  connect(edtSpr, &QLineEdit::textEdited, this, [this] { followSpriteFile(); });
  btnSpr = new QPushButton(QStringLiteral("..."), this);
  btnSpr->setGeometry(367, 8, 50, 21);
  connect(btnSpr, &QPushButton::clicked, this, [this] { btnSprClick(); });

  auto* datLabel = new QLabel(QStringLiteral("Objects"), this);
  datLabel->setGeometry(8, 37, 60, 17);
  edtDat = new QLineEdit(this);
  edtDat->setGeometry(72, 35, 289, 21);
  // Typing in the object field stops it following the sprite file; emptying it again makes it
  // follow once more.
  connect(edtDat, &QLineEdit::textEdited, this, [this] { FDatFollows = edtDat->text().isEmpty(); });
  btnDat = new QPushButton(QStringLiteral("..."), this);
  btnDat->setGeometry(367, 35, 50, 21);
  connect(btnDat, &QPushButton::clicked, this, [this] { btnDatClick(); });

  // Each category row sits 24 px below the last one, starting at 62; the third row (Effects) is at
  // 110.
  for (std::size_t c = 0; c < edtIds.size(); ++c) {
    const int top = 62 + static_cast<int>(c) * 24;
    auto* label = new QLabel(QString::fromLatin1(kCategoryLabels[c]), this);
    label->setGeometry(8, top + 2, 60, 17);
    edtIds[c] = new QLineEdit(this);
    edtIds[c]->setGeometry(72, top, 229, 21);
    edtIds[c]->setPlaceholderText(QStringLiteral("IDs, e.g. 100-120,305"));
  }

  // Only export has a version box; in import mode cmbVersion stays null, and only runExport reads
  // it.
  if (!importing) {
    auto* versionLabel = new QLabel(QStringLiteral("Version"), this);
    versionLabel->setGeometry(307, 64, 110, 17);
    cmbVersion = makeVersionCombo(this, QRect(307, 84, 110, 21));
    // Starting at 0 lists the whole catalog, and the version of the open file is preselected when
    // there is one.
    listVersions(*cmbVersion, main.core().versions, 0);
    if (const TVersionInfo* current = main.core().currentVersion) {
      cmbVersion->setCurrentText(QString::fromStdString(current->name));
    }
  }
  btnExecute =
      new QPushButton(importing ? QStringLiteral("Import") : QStringLiteral("Export"), this);
  btnExecute->setGeometry(307, 152, 110, 36);
  connect(btnExecute, &QPushButton::clicked, this, [this] { btnExecuteClick(); });

  // Tab order runs down the form: sprite field and button, object field and button, the ID rows,
  // the version box if present, then the execute button.
  QWidget* previous = edtSpr;
  for (QWidget* next : {static_cast<QWidget*>(btnSpr), static_cast<QWidget*>(edtDat),
                        static_cast<QWidget*>(btnDat)}) {
    QWidget::setTabOrder(previous, next);
    previous = next;
  }
  for (QLineEdit* edit : edtIds) {
    QWidget::setTabOrder(previous, edit);
    previous = edit;
  }
  if (cmbVersion) {
    QWidget::setTabOrder(previous, cmbVersion);
    previous = cmbVersion;
  }
  QWidget::setTabOrder(previous, btnExecute);
}

TfrmObjectTransfer::~TfrmObjectTransfer() = default;

// Fills each category's field with its chosen IDs as an ID list; a category with no IDs gets the
// text of an empty list.
void TfrmObjectTransfer::chooseSelected(const TObjectChoice& chosen) {
  for (std::size_t c = 0; c < edtIds.size(); ++c) {
    const std::vector<std::int32_t> ids(chosen[c].begin(), chosen[c].end());
    edtIds[c]->setText(QString::fromStdString(formatIdList(ids)));
  }
}

// In import mode the object file is the one beside the other client's sprite file; in export mode
// it is the name for the new one. Nothing changes once the user has typed or picked an object
// file.
void TfrmObjectTransfer::followSpriteFile() {
  if (!FDatFollows) return;
  const std::string sprites = programPath(edtSpr->text());
  const std::string objects =
      FMode == Mode::Import ? objectFileBeside(sprites) : objectFileFor(sprites);
  edtDat->setText(QString::fromStdString(objects));
}

// The dialog opens at the path already typed. Import only opens an existing file and keeps the
// first one returned; export asks for a name to save under. A cancelled dialog gives an empty name
// and leaves both fields as they are.
void TfrmObjectTransfer::btnSprClick() {
  SprDialog.title = FMode == Mode::Import ? QStringLiteral("The sprite file to take objects from")
                                          : QStringLiteral("Export the objects as...");
  SprDialog.filter = QStringLiteral("SPR File (*.SPR *.spr)");
  SprDialog.filterIndex = 1;
  SprDialog.defaultSuffix = QStringLiteral("spr");
  SprDialog.fileName = edtSpr->text();
  SprDialog.multiSelect = false;
  SprDialog.owner = this;
  IFileChooser& chooser = mainWindow().chooser();
  QString chosen;
  if (FMode == Mode::Import) {
    const QStringList files = chooser.openFiles(SprDialog);
    if (!files.isEmpty()) chosen = files.first();
  } else {
    chosen = chooser.saveFile(SprDialog);
  }
  if (chosen.isEmpty()) return;
  edtSpr->setText(chosen);
  followSpriteFile();
}

// An object file picked here is the user's choice, so the field stops following the sprite field.
void TfrmObjectTransfer::btnDatClick() {
  DatDialog.title = QStringLiteral("The object file");
  DatDialog.filter = QStringLiteral("Object file (*.dat *.DAT)");
  DatDialog.filterIndex = 1;
  DatDialog.defaultSuffix = QStringLiteral("dat");
  DatDialog.fileName = edtDat->text();
  DatDialog.multiSelect = false;
  DatDialog.owner = this;
  IFileChooser& chooser = mainWindow().chooser();
  QString chosen;
  if (FMode == Mode::Import) {
    const QStringList files = chooser.openFiles(DatDialog);
    if (!files.isEmpty()) chosen = files.first();
  } else {
    chosen = chooser.saveFile(DatDialog);
  }
  if (chosen.isEmpty()) return;
  edtDat->setText(chosen);
  FDatFollows = false;
}

// Reads one list per category and lets chooseObjects check them against `from`. A bad list is
// reported with its category first, for example "Outfits: " followed by the reason. Lists that are
// all empty pass that check but choose nothing, which gives the second message.
bool TfrmObjectTransfer::chosenIn(const objects::TObjectFile& from, TObjectChoice& chosen) const {
  IEditorHost& host = mainWindow().core().host();
  TChoiceLists lists;
  for (std::size_t c = 0; c < edtIds.size(); ++c) lists[c] = listOf(*edtIds[c]);
  TChoiceProblem problem;
  if (!chooseObjects(lists, from, chosen, problem)) {
    const std::string where = kCategoryLabels[problem.category];
    host.showMessage(where + ": " + problem.text, windowTitle().toStdString(), TMsgIcon::Error);
    return false;
  }
  if (chosenCount(chosen) == 0) {
    host.showMessage("Name the objects: items, outfits, effects or missiles by their IDs.",
                     windowTitle().toStdString(), TMsgIcon::Error);
    return false;
  }
  return true;
}

// Refused while a load or save runs, and when there is no sprite file, object file or version
// open. Only std::bad_alloc is caught here, and it is reported as leaving everything unchanged.
void TfrmObjectTransfer::btnExecuteClick() {
  TEditorCore& core = mainWindow().core();
  if (core.refusedWhileBusy()) return;
  if (!core.spriteFile.loaded || !core.objects || core.currentVersion == nullptr) {
    core.host().showMessage("Open a sprite file and its objects first (File > Open objects...).",
                            windowTitle().toStdString(), TMsgIcon::Error);
    return;
  }
  try {
    if (FMode == Mode::Import) {
      runImport();
    } else {
      runExport();
    }
  } catch (const std::bad_alloc&) {
    core.host().showMessage("Not enough memory: nothing was changed or written.",
                            windowTitle().toStdString(), TMsgIcon::Error);
  }
}

// The other pair is read before the IDs are checked, because the IDs name objects of that pair and
// not of the open one.
void TfrmObjectTransfer::runImport() {
  TfrmMain& main = mainWindow();
  TEditorCore& core = main.core();
  IEditorHost& host = core.host();
  const std::string caption = windowTitle().toStdString();
  const std::string spritePath = programPath(edtSpr->text());
  const std::string objectPath = programPath(edtDat->text());
  if (spritePath.empty() || objectPath.empty()) {
    host.showMessage("Name the other client's sprite file and its object file.", caption,
                     TMsgIcon::Error);
    return;
  }
  TSourcePair source;
  std::string reason;
  if (!readSourcePair(host, spritePath, objectPath, core.versions, source, reason)) {
    main.statusLine().report("Cannot import objects: " + reason);
    host.showMessageWithDetails("Cannot read the pair to import from. Nothing was changed.",
                                caption, TMsgIcon::Error, reason);
    return;
  }
  TObjectChoice chosen;
  if (!chosenIn(source.objects->file(), chosen)) return;
  TPairImport imported;
  if (!planPairImport(core.spriteFile, *core.objects, *core.currentVersion, source, chosen,
                      core.versions, imported, reason)) {
    main.statusLine().report("Cannot import objects: " + reason);
    host.showMessageWithDetails("Cannot import the objects. Nothing was changed.", caption,
                                TMsgIcon::Error, reason);
    return;
  }
  const std::size_t objects = imported.plan.objects.size();
  const std::size_t added = imported.sprites.size();
  // The new sprites are appended after the existing rows, so the row count is read before the
  // push: with 500 rows and 3 sprites added, rows 500 to 502 become selected. When no sprite is
  // added, the selection is left alone.
  const int firstRow = main.spriteListModel->rowCount();
  TSelectionChange selection =
      added == 0 ? TSelectionChange()
                 : TSelectionChange::addingRows(main.SpriteListBox->selectionModel(), firstRow,
                                                firstRow + static_cast<int>(added) - 1);
  // A single history entry holds the sprites and the objects, so one undo removes both. Its label
  // reads "Import 1 object" or, for example, "Import 5 objects".
  main.history().push(std::make_unique<TPairEditCommand>(
      core.document, objectsSlotOf(core), 0, std::move(imported.sprites),
      std::move(imported.objects), std::move(selection),
      QStringLiteral("Import %1 %2").arg(objects).arg(objects == 1 ? "object" : "objects")));
  // The summary tells new sprites apart from those the plan found in the open file already; the
  // conversion notes go to the status line with it.
  main.statusLine().report("Imported " + counted(objects, "object") + " from " +
                               fileNameOf(objectPath) + ": " + counted(added, "sprite") +
                               " added, " + counted(imported.plan.reused, "sprite") +
                               " found in the file already",
                           conversionNotes(imported.plan.report, counted));
  closeWindow();
}

// Export writes new files only: the version comes from the box, the objects from the open object
// file, and mayWriteNewPair turns down the names of the files the export is made from.
void TfrmObjectTransfer::runExport() {
  TfrmMain& main = mainWindow();
  TEditorCore& core = main.core();
  IEditorHost& host = core.host();
  const std::string caption = windowTitle().toStdString();
  const int position = tess::chosenIndex(*cmbVersion);
  if (position < 0) {
    host.showMessage("Select the Tibia Version!", caption, TMsgIcon::Error);
    return;
  }
  // position is at least 0 here, and core.versions.at also checks the upper bound.
  const TVersionInfo version = core.versions.at(static_cast<std::size_t>(position));
  const std::string spritePath = programPath(edtSpr->text());
  const std::string objectPath = programPath(edtDat->text());
  if (spritePath.empty() || objectPath.empty()) {
    host.showMessage("Name the new sprite file and its object file.", caption, TMsgIcon::Error);
    return;
  }
  TObjectChoice chosen;
  if (!chosenIn(core.objects->file(), chosen)) return;
  if (!mayWriteNewPair(core, spritePath, objectPath,
                       "An export never replaces the files it is made from. Choose another name.",
                       caption)) {
    return;
  }
  TExport exported;
  std::string reason;
  if (!saveExportedPair(core.spriteFile, core.objects->file(), chosen, version, spritePath,
                        objectPath, {}, exported, reason)) {
    main.statusLine().report("Cannot export the objects: " + reason);
    host.showMessageWithDetails("Cannot export the objects. Nothing was written.", caption,
                                TMsgIcon::Error, reason);
    return;
  }
  main.statusLine().report("Exported " + counted(exported.plan.objects.size(), "object") + " as " +
                               version.name + " to " + fileNameOf(spritePath) + " and " +
                               fileNameOf(objectPath) + ": " +
                               counted(exported.plan.appended.size(), "sprite"),
                           conversionNotes(exported.plan.report, counted));
  closeWindow();
}

// The pointer is cleared only while it still points at this window, so closing an old window
// leaves a newer one registered.
void TfrmObjectTransfer::closeEvent(QCloseEvent* event) {
  TfrmMain& main = mainWindow();
  if (main.transferDialog == this) main.transferDialog = nullptr;
  event->accept();
}

}  // namespace tess
