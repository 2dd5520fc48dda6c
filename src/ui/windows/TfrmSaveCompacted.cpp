/*
 * Asks where a new sprite file goes, shows the object file name derived from it, and on Save
 * writes the open sprite file and its objects as a compacted pair. The checks in btnSaveClick run
 * in a fixed order: busy editor, then loaded file, objects and version, then a typed path, then
 * the new-pair rule, and only then the write. On success the counts go to the status line and the
 * window closes; on failure it stays open with the reason shown. closeEvent clears the main
 * window's compactDialog pointer when it still points here.
 */
#include "ui/windows/TfrmSaveCompacted.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/editorCore.h"
#include "core/pairCompact.h"
#include "core/saveRules.h"
#include "core/spriteObjects.h"
#include "core/wording.h"
#include "platform/platform.h"
#include "ui/FilePaths.h"
#include "ui/windows/NewPair.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmMain.h"

namespace tess {

namespace {

const char* const kCaption = "Save compacted";

// Uses the error_code overload, so a missing or unreadable file gives 0 instead of throwing; the
// UTF-8 path is converted for the platform first.
std::uint64_t sizeOnDisk(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(platform::pathFromUtf8(path), error);
  return error ? 0 : size;
}

}  // namespace

TfrmSaveCompacted::TfrmSaveCompacted(TfrmMain& main) : TChildWindow(main) {
  setFont(TfrmMain::windowFont());
  setWindowTitle(QString::fromLatin1(kCaption));
  resize(425, 96);

  edtSpr = new QLineEdit(this);
  edtSpr->setGeometry(8, 8, 353, 21);
  edtSpr->setPlaceholderText(QStringLiteral("The new sprite file"));
  // The label under the field follows every keystroke, so the user sees the object file name
  // before saving.
  connect(edtSpr, &QLineEdit::textChanged, this, [this] { showObjectPath(); });

  btnSpr = new QPushButton(QStringLiteral("..."), this);
  btnSpr->setGeometry(367, 8, 50, 21);
  connect(btnSpr, &QPushButton::clicked, this, [this] { btnSprClick(); });

  lblObjects = new QLabel(this);
  lblObjects->setGeometry(8, 32, 409, 17);

  chkDedupe = new QCheckBox(QStringLiteral("Also drop sprites equal to one of lower ID"), this);
  chkDedupe->setGeometry(8, 52, 300, 21);

  btnSave = new QPushButton(QStringLiteral("Save"), this);
  btnSave->setGeometry(317, 52, 100, 36);
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });

  QWidget::setTabOrder(edtSpr, btnSpr);
  QWidget::setTabOrder(btnSpr, chkDedupe);
  QWidget::setTabOrder(chkDedupe, btnSave);
  // Called once here so the label shows its hint while the field is still empty.
  showObjectPath();
}

TfrmSaveCompacted::~TfrmSaveCompacted() = default;

void TfrmSaveCompacted::showObjectPath() {
  const std::string sprites = programPath(edtSpr->text());
  // An empty path gives the general hint; otherwise the label names the file objectFileFor
  // derives, the same one btnSaveClick will write.
  lblObjects->setText(
      sprites.empty() ? QStringLiteral("The objects go beside it, as NAME.dat")
                      : QString::fromStdString("Objects to " + fileNameOf(objectFileFor(sprites))));
}

void TfrmSaveCompacted::btnSprClick() {
  SaveDialog.title = QStringLiteral("Save the compacted sprite file as...");
  SaveDialog.filter = QStringLiteral("SPR File (*.SPR *.spr)");
  SaveDialog.filterIndex = 1;
  SaveDialog.defaultSuffix = QStringLiteral("spr");
  SaveDialog.fileName = edtSpr->text();
  SaveDialog.multiSelect = false;
  SaveDialog.owner = this;
  const QString chosen = mainWindow().chooser().saveFile(SaveDialog);
  // An empty result, as from a cancelled dialog, leaves the typed path unchanged.
  if (!chosen.isEmpty()) edtSpr->setText(chosen);
}

void TfrmSaveCompacted::btnSaveClick() {
  TfrmMain& main = mainWindow();
  TEditorCore& core = main.core();
  IEditorHost& host = core.host();
  if (core.refusedWhileBusy()) return;
  // The current version is needed as well as the two files, because its signature, layout and
  // alpha decide how the pair is written.
  if (!core.spriteFile.loaded || !core.objects || core.currentVersion == nullptr) {
    host.showMessage(
        "Save compacted needs the object file: open one with File > Open objects... first.",
        kCaption, TMsgIcon::Error);
    return;
  }
  const std::string spritePath = programPath(edtSpr->text());
  if (spritePath.empty()) {
    host.showMessage("Choose where the compacted sprite file goes.", kCaption, TMsgIcon::Error);
    return;
  }
  // Derived the same way showObjectPath derives it, so the objects are written where the label
  // said.
  const std::string objectPath = objectFileFor(spritePath);
  // The compacted pair is a new file: it never takes the place of the files it comes from, which
  // still hold every sprite.
  if (!mayWriteNewPair(core, spritePath, objectPath,
                       "The compacted pair cannot replace the files it is made from. Choose "
                       "another name.",
                       kCaption)) {
    return;
  }
  const TVersionInfo& version = *core.currentVersion;
  TCompaction compaction;
  std::string reason;
  // On failure saveCompactedPair fills `reason`; it goes both to the status line and to the
  // message's details, and the window stays open for another try.
  if (!saveCompactedPair(core.spriteFile, core.objects->file(), chkDedupe->isChecked(), spritePath,
                         version.spriteSignature, layoutOf(version), savedAlphaFor(version.alpha),
                         objectPath, {}, compaction, reason)) {
    main.statusLine().report("Cannot save the compacted pair " + fileNameOf(spritePath) + ": " +
                             reason);
    host.showMessageWithDetails("Cannot save the compacted pair. Nothing was written.", kCaption,
                                TMsgIcon::Error, reason);
    return;
  }
  const TCompactPlan& plan = compaction.plan;
  std::vector<std::string> notes;
  std::string why = counted(plan.unused, "sprite") + " drawn by no object";
  if (chkDedupe->isChecked())
    why += ", " + counted(plan.duplicates, "sprite") + " equal to a lower one";
  notes.push_back(why);
  // Bytes saved are against the files on disk; work not saved yet has no such size.
  if (!core.unsavedChanges && !core.currentFileName.empty()) {
    const std::uint64_t before =
        sizeOnDisk(core.currentFileName) + sizeOnDisk(core.objects->path());
    const std::uint64_t after = sizeOnDisk(spritePath) + sizeOnDisk(objectPath);
    // Unsigned subtraction would wrap if the new pair were larger, so no note is added then; e.g.
    // before 1,200,000 and after 900,000 gives "300,000 bytes saved".
    if (before >= after) notes.push_back(groupedNumber(before - after) + " bytes saved");
  }
  // The removed count sums both kinds of plan entries; e.g. 7 unused and 3 duplicates report 10
  // removed.
  main.statusLine().report("Saved " + fileNameOf(spritePath) + " and " + fileNameOf(objectPath) +
                               ": " + counted(plan.kept.size(), "sprite") + " of " +
                               groupedNumber(compaction.spritesBefore) + ", " +
                               counted(plan.unused + plan.duplicates, "sprite") + " removed",
                           notes);
  closeWindow();
}

void TfrmSaveCompacted::closeEvent(QCloseEvent* event) {
  TfrmMain& main = mainWindow();
  // Cleared only when the pointer is this window, so a newer dialog the main window tracks is not
  // forgotten.
  if (main.compactDialog == this) main.compactDialog = nullptr;
  event->accept();
}

}  // namespace tess
