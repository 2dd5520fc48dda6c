// The open and save window, driven through the real main window and its commands.

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/editorCore.h"
#include "sprite/TSpriteFile.h"
#include "sprite/TSpriteRecords.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmFileDialog.h"
#include "ui/windows/TfrmFileProperties.h"
#include "ui/windows/TfrmMain.h"
#include "ui/windows/TfrmNewFile.h"

using tess::TfrmFileDialog;
using tess::TMsgIcon;
using tess::TonLoadSprite;
using tess::testing::EditorFixture;
using tess::testing::ShownMessage;
using tess::testing::TestVersion;

namespace {

// A progress listener registered after the window's own, so it runs in the middle of a load or
// save exactly where a user's click would be handled.
class RunProbe {
 public:
  // Appends the listener to the file's onLoadSprite list. Because the window registers its own
  // listener first, this one runs right after the window's handler on each sprite. The probe holds
  // only a reference, so the file must outlive it.
  explicit RunProbe(tess::TSpriteFile& file) : FFile(file) {
    FFile.onLoadSprite.push_back(TonLoadSprite(this, &RunProbe::onSprite));
  }
  // Removes the entry matching this object and method, so the file never calls into a destroyed
  // probe once the test's scope ends.
  ~RunProbe() {
    tess::removeListener(FFile.onLoadSprite, TonLoadSprite(this, &RunProbe::onSprite));
  }
  // The registered listener is tied to this object's address, so copying is disabled: a copy would
  // have no registration of its own.
  RunProbe(const RunProbe&) = delete;
  RunProbe& operator=(const RunProbe&) = delete;

  // Counts each call and records the latest id and total, then runs the optional action. The
  // action runs synchronously inside the load or save, so tests can act on the window partway
  // through a run.
  void onSprite(std::int32_t id, std::int32_t total) {
    ++calls;
    lastId = id;
    lastTotal = total;
    if (action) action(id, total);
  }

  // Empty by default. Tests set it back to nullptr before the window it touches is destroyed.
  std::function<void(std::int32_t, std::int32_t)> action;
  int calls = 0;
  std::int32_t lastId = 0;
  std::int32_t lastTotal = 0;

 private:
  tess::TSpriteFile& FFile;
};

// Goes through the main window's Open command, then returns whatever window the main window now
// holds in its dialog field. Tests use that pointer directly, not a copy.
TfrmFileDialog* showOpen(EditorFixture& f) {
  f.main->Open1Click();
  return f.main->dialog.data();
}

// Save mode without the main window's "file loaded" check in front of it.
TfrmFileDialog* showSave(EditorFixture& f) {
  // With a file loaded, the real Save command is used. Otherwise the window is opened through Open
  // and switched, so the window's own "no file loaded" error can be reached.
  if (f.core.spriteFile.loaded) {
    f.main->Save1Click();
  } else {
    f.main->Open1Click();
    f.main->dialog->enterInSaveMode();
  }
  return f.main->dialog.data();
}

// Sends a real mouse click, so Execute runs through the button's click handling just as a user's
// click would.
void execute(TfrmFileDialog* dialog) { QTest::mouseClick(dialog->btnExecute, Qt::LeftButton); }

// Counts the rows of the main list's model, which is what the list shows, not the size of the
// core's sprite vector.
int listRows(const EditorFixture& f) { return f.main->SpriteListBox->model()->rowCount(); }

// Returns an empty array when the file cannot be opened, so a file that was never written compares
// unequal to any non-empty expected content.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Truncate matters because one path is rewritten in a loop: a shorter case must not keep trailing
// bytes from a longer one. Returns true only when every byte was written.
bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(bytes) == bytes.size();
}

// Reads four bytes little-endian, building the value from the byte at at+3 down to at. For
// example, bytes 01 02 03 04 give 0x04030201. The caller must supply at least at+4 bytes.
std::uint32_t readU32(const QByteArray& bytes, int at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Returned as std::string so it compares directly against formatTitle's result.
std::string title(const EditorFixture& f) { return f.main->windowTitle().toStdString(); }

// Keeps only each message's text, in order, so a test can compare the whole sequence of shown
// messages at once.
std::vector<std::string> texts(const std::vector<ShownMessage>& messages) {
  std::vector<std::string> out;
  for (const ShownMessage& m : messages) out.push_back(m.text);
  return out;
}

// Joins the texts with " | " for QVERIFY2 failure output, so an unexpected message is printed in
// full.
QString describe(const std::vector<ShownMessage>& messages) {
  QStringList parts;
  for (const ShownMessage& m : messages) parts << QString::fromStdString(m.text);
  return parts.join(QStringLiteral(" | "));
}

}  // namespace

// Each slot builds its own EditorFixture, so no window, file or message state carries over from
// one slot to the next.
class FileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutAndTabOrder();
  void modesRebuildTheChoices();
  void browseSetsUpTheDialogs();
  void openWithChosenVersion();
  void autoDetectTakesTheFirstMatchingEntry();
  void detectVersionReadsOnlyAWholeSignature();
  void failureTable();
  void malformedFileShowsTheLoadersMessageFirst();
  void saveAboveTheSixteenBitLimitWritesNothing();
  void saveInAnotherVersionConvertsTheFile();
  void namesInAnyScriptOpenAndSave();
  void aFileReplacedOnDiskIsShownAndSavedAsItWasOpened();
  void failedOpenAfterEditsKeepsTheEditorSafe();
  void enterPressesTheWindowsButton();
  void closingDuringAnOpenIsDeferred();
  void newCommandDuringAnOpenClosesAfterTheRun();
  void closingDuringASaveIsDeferred();
  void secondExecuteDuringARunIsRefused();
  void progressAndAnimationFollowTheRun();
  void propertiesWindowIsRefreshedAfterAnOpen();
};

void FileDialogTest::layoutAndTabOrder() {
  EditorFixture f;
  TfrmFileDialog* d = showOpen(f);
  QVERIFY(d);
  // Minimum and maximum sizes are equal, so the window has a fixed size.
  QCOMPARE(d->size(), QSize(424, 102));
  QCOMPARE(d->minimumSize(), d->maximumSize());
  QCOMPARE(d->edtSpr->geometry(), QRect(8, 8, 313, 21));
  QCOMPARE(d->btnSpr->geometry(), QRect(327, 8, 90, 21));
  QCOMPARE(d->pbSpr->geometry(), QRect(8, 35, 409, 21));
  QCOMPARE(d->btnExecute->geometry(), QRect(8, 62, 114, 36));
  QCOMPARE(d->cmbVersion->geometry(), QRect(128, 62, 121, 21));
  QCOMPARE(d->Image->geometry(), QRect(385, 62, 32, 36));
  QCOMPARE(d->btnSpr->text(), QStringLiteral("SPR"));
  QCOMPARE(d->edtSpr->text(), QString());
  QCOMPARE(d->font().pixelSize(), 11);
  QVERIFY(d->cmbVersion->isEditable());
  QVERIFY(d->pbSpr->isTextVisible());
  QCOMPARE(d->pbSpr->value(), 0);
  QVERIFY(d->animation->isValid());
  QVERIFY(d->animation->state() != QMovie::Running);
  QCOMPARE(d->frame()->pos(), QPoint(20, 20));

  // Tab order: edtSpr, cmbVersion, btnSpr, btnExecute.
  const std::vector<QWidget*> wanted = {d->edtSpr, d->cmbVersion, d->btnSpr, d->btnExecute};
  // Walks the focus chain from edtSpr for at most 40 steps and records each wanted widget the
  // first time it is reached. A widget counts as reached directly, through its focus proxy, or,
  // for the editable combo, through its line edit, which is what actually takes focus. The step
  // cap ends the walk if the chain loops without reaching all four widgets.
  std::vector<QWidget*> seen;
  QWidget* w = d->edtSpr;
  for (int step = 0; step < 40 && seen.size() < wanted.size(); ++step, w = w->nextInFocusChain()) {
    for (QWidget* candidate : wanted) {
      const bool isCandidate = w == candidate || w->focusProxy() == candidate ||
                               (candidate == d->cmbVersion && w == d->cmbVersion->lineEdit());
      if (isCandidate && std::find(seen.begin(), seen.end(), candidate) == seen.end()) {
        seen.push_back(candidate);
      }
    }
  }
  // The order of first appearance must match exactly. A widget that was never reached leaves seen
  // shorter, so the comparison fails.
  QVERIFY(seen == wanted);
}

void FileDialogTest::modesRebuildTheChoices() {
  EditorFixture f;
  TfrmFileDialog* d = showOpen(f);
  QVERIFY(!d->isSaving);
  QCOMPARE(d->windowTitle(), QStringLiteral("Open..."));
  QCOMPARE(d->btnExecute->text(), QStringLiteral("Open"));
  // Open mode offers three entries with "Auto detect" first. Save mode drops that entry, so the
  // same version sits at a different index: "10.98" is index 2 when opening and index 1 when
  // saving. The other tests rely on this.
  QCOMPARE(d->cmbVersion->count(), 3);
  QCOMPARE(d->cmbVersion->itemText(0), QStringLiteral("Auto detect"));
  QCOMPARE(d->cmbVersion->itemText(1), QStringLiteral("7.6"));
  QCOMPARE(d->cmbVersion->itemText(2), QStringLiteral("10.98"));
  // The window starts with no current entry and empty text, so the placeholder is what shows.
  QCOMPARE(d->cmbVersion->currentIndex(), -1);
  QCOMPARE(d->cmbVersion->currentText(), QString());
  QCOMPARE(d->cmbVersion->lineEdit()->placeholderText(), QStringLiteral("Select version"));
  // -1 is chosenIndex's value for "nothing chosen".
  QCOMPARE(d->chosenIndex(), -1);

  d->edtSpr->setText(QStringLiteral("kept/path.spr"));
  d->cmbVersion->setCurrentIndex(2);
  d->pbSpr->setValue(1);
  // The mode switch rebuilds the entries and clears both the choice and the progress value, but
  // keeps the typed path.
  d->enterInSaveMode();
  QVERIFY(d->isSaving);
  QCOMPARE(d->windowTitle(), QStringLiteral("Save..."));
  QCOMPARE(d->btnExecute->text(), QStringLiteral("Save"));
  QCOMPARE(d->cmbVersion->count(), 2);
  QCOMPARE(d->cmbVersion->itemText(0), QStringLiteral("7.6"));
  QCOMPARE(d->cmbVersion->itemText(1), QStringLiteral("10.98"));
  QCOMPARE(d->chosenIndex(), -1);
  QCOMPARE(d->pbSpr->value(), 0);
  QCOMPARE(d->edtSpr->text(), QStringLiteral("kept/path.spr"));

  // The main window's Open switches the same window back and keeps the path.
  const QPointer<TfrmFileDialog> same(d);
  // Open reuses the existing window rather than making a new one. The QPointer confirms it is the
  // same object.
  f.main->Open1Click();
  QCOMPARE(f.main->dialog.data(), same.data());
  QVERIFY(!d->isSaving);
  QCOMPARE(d->edtSpr->text(), QStringLiteral("kept/path.spr"));

  // What the edit field shows decides what is chosen.
  d->cmbVersion->setCurrentIndex(1);
  // chosenIndex follows the edit field's text, not the combo's current index. Selecting index 1
  // gives 1; typing "7.7" over it gives -1; typing "10.98" gives 2 without selecting anything.
  QCOMPARE(d->chosenIndex(), 1);
  d->cmbVersion->setEditText(QStringLiteral("7.7"));
  QCOMPARE(d->chosenIndex(), -1);
  d->cmbVersion->setEditText(QStringLiteral("10.98"));
  QCOMPARE(d->chosenIndex(), 2);
  // Typed text never becomes an entry.
  d->cmbVersion->setEditText(QStringLiteral("9.9"));
  // Return in the editable combo would otherwise add the typed text as an entry. The count staying
  // at 3 shows it did not.
  QTest::keyClick(d->cmbVersion->lineEdit(), Qt::Key_Return);
  QCOMPARE(d->cmbVersion->count(), 3);
}

void FileDialogTest::browseSetsUpTheDialogs() {
  EditorFixture f;
  TfrmFileDialog* d = showOpen(f);
  // Queues one scripted open answer naming picked.spr. The chooser records every call's setup in
  // calls.
  f.chooser.openAnswers.push_back({{f.path("picked.spr")}, 0});
  QTest::mouseClick(d->btnSpr, Qt::LeftButton);
  QCOMPARE(d->edtSpr->text(), f.path("picked.spr"));
  QCOMPARE(f.chooser.calls.size(), std::size_t{1});
  const auto& open = f.chooser.calls.back();
  QCOMPARE(open.kind, tess::testing::ScriptedChooser::Kind::Open);
  QCOMPARE(open.setup.title, QStringLiteral("Select SPR file to open..."));
  QVERIFY(open.setup.filter.startsWith(QStringLiteral("SPR File")));
  QVERIFY(open.setup.filter.contains(QStringLiteral("*.SPR")));
  QVERIFY(open.setup.filter.contains(QStringLiteral("*.spr")));
  QCOMPARE(open.setup.filterIndex, 1);
  QCOMPARE(open.setup.defaultSuffix, QStringLiteral("SPR"));
  QCOMPARE(open.setup.fileName, QString());
  QVERIFY(!open.setup.multiSelect);
  // The window keeps the chooser's result in OpenDialog.fileName as well as in the path field.
  QCOMPARE(d->OpenDialog.fileName, f.path("picked.spr"));

  // A cancelled dialog changes nothing.
  QTest::mouseClick(d->btnSpr, Qt::LeftButton);
  // No answer is queued for this second click, so the chooser returns as cancelled and the field
  // keeps the earlier path.
  QCOMPARE(d->edtSpr->text(), f.path("picked.spr"));

  // Save mode draws from saveAnswers, a queue separate from the open answers.
  d->enterInSaveMode();
  f.chooser.saveAnswers.push_back({f.path("target.spr"), 0});
  QTest::mouseClick(d->btnSpr, Qt::LeftButton);
  QCOMPARE(d->edtSpr->text(), f.path("target.spr"));
  const auto& save = f.chooser.calls.back();
  QCOMPARE(save.kind, tess::testing::ScriptedChooser::Kind::Save);
  QCOMPARE(save.setup.title, QStringLiteral("Select SPR file to save..."));
  QCOMPARE(save.setup.filterIndex, 1);
  QCOMPARE(save.setup.defaultSuffix, QStringLiteral("SPR"));
  QCOMPARE(save.setup.fileName, QString());
  // Browsing, whether answered or cancelled, shows no message.
  QVERIFY(f.host.messages.empty());
}

void FileDialogTest::openWithChosenVersion() {
  EditorFixture f;
  const QString file = f.path("chosen.spr");
  // Writes 12 test sprites with the given signature. The last argument selects 32-bit sprite ids,
  // matching the sprite32 field used later.
  QVERIFY(tess::testing::writeSprFile(file, tess::testing::makeTestSprites(12), 0x57BBD603u, true));
  TfrmFileDialog* d = showOpen(f);
  d->edtSpr->setText(file);
  // Index 2 in open mode, since "Auto detect" sits at index 0.
  d->cmbVersion->setCurrentIndex(2);  // "10.98"
  execute(d);
  QVERIFY2(f.host.messages.empty(), qPrintable(describe(f.host.messages)));
  QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{12});
  QCOMPARE(listRows(f), 12);
  QCOMPARE(title(f), tess::formatTitle("10.98", false, file.toStdString()));
  QCOMPARE(f.core.currentVersion->name, std::string("10.98"));
  QCOMPARE(f.core.currentFileName, file.toStdString());
  QVERIFY(!f.core.unsavedChanges);
  // The window stays open after success.
  QCOMPARE(f.main->dialog.data(), d);
  QVERIFY(d->isVisible());
}

void FileDialogTest::autoDetectTakesTheFirstMatchingEntry() {
  // Both entries carry the same signature; only the first one reads the file correctly.
  EditorFixture::Options options;
  // Both entries carry one signature. Only "second" is 32-bit, and the file is written 16-bit, so
  // choosing "first" shows that detection takes the earliest matching entry.
  options.versions = {{"first", 0x11223344u, false}, {"second", 0x11223344u, true}};
  EditorFixture f(options);
  QVERIFY(tess::testing::writeSprFile(f.path("auto.spr"), tess::testing::makeTestSprites(9),
                                      0x11223344u, false));
  // The typed path includes a "/./" segment. The title check below expects this text unchanged, so
  // the window does not normalise the path it shows.
  const QString typed = f.dir() + QStringLiteral("/./auto.spr");
  TfrmFileDialog* d = showOpen(f);
  d->edtSpr->setText(typed);
  d->cmbVersion->setCurrentIndex(0);  // "Auto detect"
  execute(d);
  QVERIFY2(f.host.messages.empty(), qPrintable(describe(f.host.messages)));
  QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{9});
  QCOMPARE(listRows(f), 9);
  QCOMPARE(f.core.currentVersion->name, std::string("first"));
  QCOMPARE(title(f), std::string("Tessaline (first) - file: ") + typed.toStdString());
}

void FileDialogTest::detectVersionReadsOnlyAWholeSignature() {
  EditorFixture::Options options;
  options.versions = {
      {"a", 0x04030201u, false}, {"b", 0xF4F3F2F1u, true}, {"c", 0x04030201u, true}};
  EditorFixture f(options);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* expected;  // nullptr: no entry
  };
  // Fewer than four bytes never match. Exactly four bytes is enough, and bytes after the signature
  // are ignored. The last case holds "a"'s bytes in reverse order: read little-endian they give
  // 0x01020304, which no entry carries, so big-endian reading is ruled out.
  const std::vector<Case> cases = {
      {"empty", QByteArray(), nullptr},
      {"three bytes", QByteArray::fromHex("010203"), nullptr},
      {"exactly the signature", QByteArray::fromHex("01020304"), "a"},
      {"signature and more", QByteArray::fromHex("0102030405060708"), "a"},
      {"top bit set", QByteArray::fromHex("f1f2f3f4"), "b"},
      {"big-endian reading would match", QByteArray::fromHex("04030201"), nullptr},
  };
  TfrmFileDialog* d = showOpen(f);
  for (const Case& c : cases) {
    // Each case rewrites the same path; writeBytes truncates, so no earlier case's bytes remain.
    const QString file = f.path(QStringLiteral("detect.spr"));
    QVERIFY(writeBytes(file, c.bytes));
    tess::TVersionInfo found;
    const bool ok = d->detectVersion(file.toStdString(), found);
    QVERIFY2(ok == (c.expected != nullptr), c.name);
    if (c.expected) QVERIFY2(found.name == c.expected, c.name);
  }
  tess::TVersionInfo none;
  // A missing file and a folder both give false and leave found unused.
  QVERIFY(!d->detectVersion(f.path("missing.spr").toStdString(), none));
  QVERIFY(!d->detectVersion(f.dir().toStdString(), none));
}

void FileDialogTest::failureTable() {
  using Setup = std::function<TfrmFileDialog*(EditorFixture&)>;
  struct Row {
    const char* name;
    Setup setup;  // leaves the window ready for Execute
    std::string text;
    std::string caption;
    TMsgIcon icon;
    bool keepsPreviousFile;  // the file that was open stays open and untouched
  };
  // Opens previous.spr with four sprites, so rows marked keepsPreviousFile have something to keep.
  const auto withOpenFile = [](EditorFixture& f) { return f.openTestFile(4, 0, "previous.spr"); };
  // Each row prepares the window, then states the last message expected, its caption and icon, and
  // whether the earlier file must survive.
  const std::vector<Row> rows = {
      {"open, nothing chosen",
       [&](EditorFixture& f) {
         withOpenFile(f);
         TfrmFileDialog* d = showOpen(f);
         d->edtSpr->setText(f.path("previous.spr"));
         return d;
       },
       "Select the Tibia Version!", "Error!", TMsgIcon::Error, true},
      {"open, typed text names no entry",
       [&](EditorFixture& f) {
         withOpenFile(f);
         TfrmFileDialog* d = showOpen(f);
         d->edtSpr->setText(f.path("previous.spr"));
         d->cmbVersion->setCurrentIndex(1);
         // Selecting index 1 and then typing "7.6x" over it leaves no chosen entry, because the
         // choice follows the text.
         d->cmbVersion->setEditText(QStringLiteral("7.6x"));
         return d;
       },
       "Select the Tibia Version!", "Error!", TMsgIcon::Error, true},
      {"save, nothing chosen",
       [&](EditorFixture& f) {
         withOpenFile(f);
         // Save mode starts with no entry chosen, so only the version check can fail here.
         TfrmFileDialog* d = showSave(f);
         d->edtSpr->setText(f.path("out.spr"));
         return d;
       },
       "Select the Tibia Version!", "Error!", TMsgIcon::Error, true},
      {"save, no file loaded",
       [](EditorFixture& f) {
         // Nothing is opened first, so the file is not loaded and the save reaches the window's
         // own loaded check.
         TfrmFileDialog* d = showSave(f);
         d->edtSpr->setText(f.path("out.spr"));
         d->cmbVersion->setCurrentIndex(0);
         return d;
       },
       "You Cannot save, Error!", "Error!", TMsgIcon::Error, false},
      {"save, folder missing",
       [&](EditorFixture& f) {
         withOpenFile(f);
         TfrmFileDialog* d = showSave(f);
         d->edtSpr->setText(f.path("no-such-folder/out.spr"));
         d->cmbVersion->setCurrentIndex(0);
         return d;
       },
       "The Sprite File path doesnt exists!", "Error!", TMsgIcon::Error, true},
      {"save, path without a folder part",
       [&](EditorFixture& f) {
         withOpenFile(f);
         TfrmFileDialog* d = showSave(f);
         // A bare file name has no folder part and fails the same folder check as a folder that is
         // missing.
         d->edtSpr->setText(QStringLiteral("out.spr"));
         d->cmbVersion->setCurrentIndex(0);
         return d;
       },
       "The Sprite File path doesnt exists!", "Error!", TMsgIcon::Error, true},
      {"save, new file without sprites",
       [](EditorFixture& f) {
         // newFile(0) makes a file with no sprites. There is no earlier file to keep, so
         // keepsPreviousFile is false.
         f.newFile(0);
         TfrmFileDialog* d = showSave(f);
         d->edtSpr->setText(f.path("out.spr"));
         d->cmbVersion->setCurrentIndex(0);
         return d;
       },
       "Cannot save Sprite File!", "Error!", TMsgIcon::Error, false},
      {"save, target is a folder",
       [&](EditorFixture& f) {
         withOpenFile(f);
         // A folder named out.spr blocks the save. The check at the end of the loop allows out.spr
         // to exist only as that folder.
         QDir(f.dir()).mkdir(QStringLiteral("out.spr"));
         TfrmFileDialog* d = showSave(f);
         d->edtSpr->setText(f.path("out.spr"));
         d->cmbVersion->setCurrentIndex(0);
         return d;
       },
       "Cannot save Sprite File!", "Error!", TMsgIcon::Error, true},
      {"open, file missing",
       [&](EditorFixture& f) {
         withOpenFile(f);
         TfrmFileDialog* d = showOpen(f);
         d->edtSpr->setText(f.path("missing.spr"));
         d->cmbVersion->setCurrentIndex(1);
         return d;
       },
       "The Sprite file doesnt exists!", "Error!", TMsgIcon::Error, true},
      {"open, path is a folder",
       [&](EditorFixture& f) {
         withOpenFile(f);
         TfrmFileDialog* d = showOpen(f);
         // A folder given as the open path fails the existence check, the same as a missing file.
         d->edtSpr->setText(f.dir());
         d->cmbVersion->setCurrentIndex(0);
         return d;
       },
       "The Sprite file doesnt exists!", "Error!", TMsgIcon::Error, true},
      {"open, unknown signature",
       [&](EditorFixture& f) {
         withOpenFile(f);
         tess::testing::writeSprFile(f.path("alien.spr"), tess::testing::makeTestSprites(3),
                                     0x0BADF00Du, false);
         f.host.defaultAnswer = false;  // no to opening it as the layout it reads as
         TfrmFileDialog* d = showOpen(f);
         d->edtSpr->setText(f.path("alien.spr"));
         d->cmbVersion->setCurrentIndex(0);
         return d;
       },
       "cannot auto detect this Sprite File!", "Error!", TMsgIcon::Error, true},
      {"open, file shorter than a signature",
       [&](EditorFixture& f) {
         withOpenFile(f);
         // Two bytes are fewer than a whole signature, so auto detection finds nothing.
         writeBytes(f.path("short.spr"), QByteArray::fromHex("335a"));
         TfrmFileDialog* d = showOpen(f);
         d->edtSpr->setText(f.path("short.spr"));
         d->cmbVersion->setCurrentIndex(0);
         return d;
       },
       "cannot auto detect this Sprite File!", "Error!", TMsgIcon::Error, true},
      {"open, truncated file",
       [&](EditorFixture& f) {
         withOpenFile(f);
         // Four bytes hold a signature and nothing more. The row does not require the earlier file
         // to be kept, so only the messages and the shared checks apply.
         writeBytes(f.path("cut.spr"), QByteArray::fromHex("335a9d43"));
         TfrmFileDialog* d = showOpen(f);
         d->edtSpr->setText(f.path("cut.spr"));
         d->cmbVersion->setCurrentIndex(1);
         return d;
       },
       "Cannot load Sprite file!", "Error!", TMsgIcon::Error, false},
  };

  // Every row gets a fresh fixture. State is captured before Execute, and messages are cleared so
  // that only Execute's messages are inspected.
  for (const Row& row : rows) {
    EditorFixture f;
    TfrmFileDialog* d = row.setup(f);
    QVERIFY2(d, row.name);
    const std::string titleBefore = title(f);
    const std::size_t spritesBefore = f.core.spriteFile.Sprites.size();
    const bool loadedBefore = f.core.spriteFile.loaded;
    const int rowsBefore = listRows(f);
    f.host.clearMessages();
    execute(d);
    QVERIFY2(!f.host.messages.empty(), row.name);
    // Only the last message is matched, so a loader message shown before the window's own, as in
    // the next test, does not fail a row.
    const ShownMessage& shown = f.host.messages.back();
    QVERIFY2(shown.text == row.text,
             qPrintable(QString::fromLatin1(row.name) + ": " + describe(f.host.messages)));
    QVERIFY2(shown.caption == row.caption, row.name);
    QVERIFY2(shown.icon == row.icon, row.name);
    // Every failure is an error notice, never a question.
    QVERIFY2(!shown.question, row.name);
    // Even on failure the run flag is cleared and the animation stopped, so the window can run
    // again.
    QVERIFY2(!d->isRunning(), row.name);
    QVERIFY2(d->animation->state() != QMovie::Running, row.name);
    QVERIFY2(title(f) == titleBefore, row.name);
    // No row may leave out.spr behind as a file.
    QVERIFY2(!QFile::exists(f.path("out.spr")) || QFileInfo(f.path("out.spr")).isDir(), row.name);
    if (row.keepsPreviousFile) {
      QVERIFY2(f.core.spriteFile.Sprites.size() == spritesBefore, row.name);
      QVERIFY2(f.core.spriteFile.loaded == loadedBefore, row.name);
      QVERIFY2(listRows(f) == rowsBefore, row.name);
    }
    // The window stays open after a failure.
    QVERIFY2(f.main->dialog.data() == d, row.name);
  }
}

void FileDialogTest::malformedFileShowsTheLoadersMessageFirst() {
  EditorFixture f;
  QVERIFY(f.openTestFile(6));
  // A 16-bit file whose count is 0.
  QVERIFY(writeBytes(f.path("zero.spr"), QByteArray::fromHex("335a9d430000")));
  TfrmFileDialog* d = showOpen(f);
  d->edtSpr->setText(f.path("zero.spr"));
  d->cmbVersion->setCurrentIndex(0);
  f.host.clearMessages();
  execute(d);
  // The loader's own message comes first, followed by the window's generic one, both on a single
  // Execute.
  QCOMPARE(texts(f.host.messages),
           (std::vector<std::string>{"SPR Count = 0", "Cannot load Sprite file!"}));
  QCOMPARE(f.host.messages.back().caption, std::string("Error!"));
  // A failed open resets the progress bar to 0.
  QCOMPARE(d->pbSpr->value(), 0);
  // The file that was open stays open.
  QVERIFY(f.core.spriteFile.loaded);
  QCOMPARE(listRows(f), 6);
  QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{6});
}

void FileDialogTest::saveAboveTheSixteenBitLimitWritesNothing() {
  EditorFixture f;
  f.newFile(1);  // 10.98 counts in 32 bits
  auto& sprites = f.core.spriteFile.Sprites;
  // Adds 65501 empty sprites, one over the limit named in the message. loadSprites refreshes the
  // list from the vector.
  for (int id = 1; id <= 65501; ++id) sprites.push_back(tess::testing::makeEmptySprite(id));
  f.main->loadSprites();

  TfrmFileDialog* d = showSave(f);
  const QString target = f.path("big.spr");
  d->edtSpr->setText(target);
  // In save mode index 0 is "7.6", whose count is 16-bit.
  d->cmbVersion->setCurrentIndex(0);  // 7.6 counts in 16 bits
  f.host.clearMessages();
  execute(d);
  QCOMPARE(texts(f.host.messages),
           (std::vector<std::string>{"This format dont support above 65500 sprites!",
                                     "Cannot save Sprite File!"}));
  for (const ShownMessage& m : f.host.messages) {
    QCOMPARE(m.caption, std::string("Error!"));
    QCOMPARE(m.icon, TMsgIcon::Error);
  }
  // The limit is checked before anything is written, so no target file exists afterwards.
  QVERIFY(!QFile::exists(target));
  QCOMPARE(d->pbSpr->value(), 0);

  // One sprite fewer fits.
  sprites.pop_back();
  f.main->loadSprites();
  f.host.clearMessages();
  execute(d);
  QVERIFY2(f.host.messages.empty(), qPrintable(describe(f.host.messages)));
  const QByteArray bytes = fileBytes(target);
  // 4 signature bytes, then a 2-byte count at offsets 4 and 5, then 4 bytes per sprite. Empty
  // sprites add no data: 6 + 4 × 65500 = 262006 bytes.
  QCOMPARE(bytes.size(), 6 + 4 * 65500);
  QCOMPARE(static_cast<int>(static_cast<std::uint8_t>(bytes[4]) |
                            static_cast<std::uint8_t>(bytes[5]) << 8),
           65500);
  // On success the bar ends at the sprite count, which is also its maximum.
  QCOMPARE(d->pbSpr->value(), 65500);
  QCOMPARE(d->pbSpr->maximum(), 65500);
}

void FileDialogTest::saveInAnotherVersionConvertsTheFile() {
  EditorFixture f;
  QVERIFY(f.openTestFile(7, 0, "old.spr"));  // 7.6, 16-bit count
  TfrmFileDialog* d = showSave(f);
  const QString target = f.path("converted.spr");
  f.chooser.saveAnswers.push_back({target, 0});
  // The save path comes from the scripted chooser through the SPR button.
  QTest::mouseClick(d->btnSpr, Qt::LeftButton);
  d->cmbVersion->setCurrentIndex(1);  // 10.98, 32-bit count
  execute(d);
  QVERIFY2(f.host.messages.empty(), qPrintable(describe(f.host.messages)));

  const QByteArray bytes = fileBytes(target);
  // In the 32-bit layout the header is an 8-byte signature and count, followed by seven 4-byte
  // entries, which is 36 bytes. Records come after that, so the file must be longer.
  QVERIFY(bytes.size() > 8 + 4 * 7);
  QCOMPARE(readU32(bytes, 0), 0x57BBD603u);
  QCOMPARE(readU32(bytes, 4), 7u);
  // The first table entry holds the record offset 0 + 8 + 4 × 7 = 36.
  QCOMPARE(readU32(bytes, 8), 0u + 8 + 4 * 7);  // sprite 1's record right after the table
  QCOMPARE(title(f), tess::formatTitle("10.98", false, target.toStdString()));
  QCOMPARE(f.core.currentVersion->name, std::string("10.98"));
  QCOMPARE(d->pbSpr->value(), 7);
  QCOMPARE(d->pbSpr->maximum(), 7);
  // The animation stops once the save ends.
  QVERIFY(d->animation->state() != QMovie::Running);

  // The converted file reads back in its new version with the same pictures.
  TfrmFileDialog* again = showOpen(f);
  again->edtSpr->setText(target);
  again->cmbVersion->setCurrentIndex(0);
  execute(again);
  QVERIFY2(f.host.messages.empty(), qPrintable(describe(f.host.messages)));
  QCOMPARE(f.core.currentVersion->name, std::string("10.98"));
  QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{7});
  const tess::TSprite* first = f.core.spriteFile.GetSpriteByID(1);
  QVERIFY(first && first->image());
  // Sprite 1's pixel survives the conversion, and sprite 5 comes back as a dummy, just as it was
  // written.
  QCOMPARE(first->image()->GetPixel(31, 31), tess::testing::testSpriteColour(1));
  QVERIFY(f.core.spriteFile.GetSpriteByID(5)->isDUmmy);
}

// Another program replaces the open file with other sprites: the list goes on painting the
// sprites that were opened, decoded only now, and Save As writes the file that was opened.
void FileDialogTest::aFileReplacedOnDiskIsShownAndSavedAsItWasOpened() {
  EditorFixture f;
  constexpr int kCount = 40;
  QVERIFY(f.openTestFile(kCount, 0, "open.spr"));
  // Keeps the bytes as opened, to compare with the Save As output at the end.
  const QByteArray opened = fileBytes(f.path("open.spr"));
  std::vector<std::unique_ptr<tess::TSprite>> others;
  // XOR with 0x00FFFFFF inverts each colour channel, so every replacement pixel differs from the
  // original.
  for (int id = 1; id <= kCount; ++id) {
    others.push_back(
        tess::testing::makeFilledSprite(id, tess::testing::testSpriteColour(id) ^ 0x00FFFFFFu));
  }
  // The replacement uses the same layout as the opened file, so only the sprite content differs.
  const TestVersion version = tess::testing::defaultTestVersions()[0];
  QVERIFY(tess::testing::writeSprFile(f.path("open.spr"), std::move(others), version.signature,
                                      version.sprite32));
  QVERIFY(fileBytes(f.path("open.spr")) != opened);
  // Whatever the first paint decoded goes, so that the paint below decodes afresh.
  tess::TSpriteRecords& records = *f.core.spriteFile.records();
  // Setting the limit to 0 empties the cache. Restoring the default afterwards lets the decodes
  // during the grab be cached again.
  records.setCacheLimit(0);
  records.setCacheLimit(tess::TSpriteRecords::kDefaultCacheBytes);

  QListView& list = *f.main->SpriteListBox;
  // Grabbing the viewport forces the list to paint, decoding sprites that are now uncached.
  const QImage shown = list.viewport()->grab().toImage();
  int checked = 0;
  for (int row = 0; row < list.model()->rowCount(); ++row) {
    const QModelIndex index = list.model()->index(row, 0);
    const tess::TSprite* sprite = tess::spriteOf(index);
    const QRect place = list.visualRect(index);
    // Skips dummies, cells not wholly visible, and selected rows, whose highlight would change the
    // sampled pixel.
    if (!sprite || sprite->isDUmmy || !list.viewport()->rect().contains(place) ||
        list.selectionModel()->isSelected(index)) {
      continue;
    }
    // A point 16 pixels into each cell must show the original colour with alpha forced opaque.
    // This shows decoding reads from the data as it was opened, not from the replaced file.
    QCOMPARE(shown.pixel(place.topLeft() + QPoint(16, 16)),
             QRgb(tess::testing::testSpriteColour(sprite->ID()) | 0xFF000000u));
    ++checked;
  }
  // Requires at least eight sprites to be checked, so the test cannot pass while checking almost
  // nothing.
  QVERIFY(checked >= 8);

  TfrmFileDialog* d = showSave(f);
  const QString target = f.path("saved.spr");
  f.chooser.saveAnswers.push_back({target, 0});
  QTest::mouseClick(d->btnSpr, Qt::LeftButton);
  d->cmbVersion->setCurrentIndex(0);  // 7.6, as opened
  execute(d);
  QVERIFY2(f.host.messages.empty(), qPrintable(describe(f.host.messages)));
  // Save As writes the exact bytes that were opened.
  QCOMPARE(fileBytes(target), opened);
}

// A file in a folder whose names no single-byte code page spells: typed into the open window,
// opened, saved under another such name through the save window's chooser, and opened again.
void FileDialogTest::namesInAnyScriptOpenAndSave() {
  EditorFixture f;
  QVERIFY(f.openTestFile(5, 1, "plain.spr"));  // 10.98
  // The folder name is built from UTF-8 bytes.
  const QString folder =
      f.path(QString::fromUtf8("\xC5\x81\xC3\xB3"
                               "d\xC5\xBA \xE6\x97\xA5"));
  // mkpath creates the folder and any missing parents.
  QVERIFY(QDir().mkpath(folder));
  const QString first = folder + QString::fromUtf8("/spr \xC3\xBF.spr");
  TfrmFileDialog* d = showSave(f);
  f.chooser.saveAnswers.push_back({first, 0});
  QTest::mouseClick(d->btnSpr, Qt::LeftButton);
  d->cmbVersion->setCurrentIndex(1);  // 10.98
  execute(d);
  QVERIFY2(f.host.messages.empty(), qPrintable(describe(f.host.messages)));
  QVERIFY(QFile::exists(first));

  TfrmFileDialog* again = showOpen(f);
  again->edtSpr->setText(first);
  again->cmbVersion->setCurrentIndex(0);
  execute(again);
  QVERIFY2(f.host.messages.empty(), qPrintable(describe(f.host.messages)));
  QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{5});
  // The title carries the non-ASCII path unchanged.
  QCOMPARE(title(f), tess::formatTitle(f.core.currentVersion->name, false, first.toStdString()));

  const QString second = folder + QString::fromUtf8("/\xE6\x97\xA5 2.spr");
  TfrmFileDialog* save = showSave(f);
  f.chooser.saveAnswers.push_back({second, 0});
  QTest::mouseClick(save->btnSpr, Qt::LeftButton);
  save->cmbVersion->setCurrentIndex(1);
  execute(save);
  QVERIFY2(f.host.messages.empty(), qPrintable(describe(f.host.messages)));
  // Saving the same sprites in the same version under a second non-ASCII name produces identical
  // bytes.
  QCOMPARE(fileBytes(second), fileBytes(first));
}

void FileDialogTest::failedOpenAfterEditsKeepsTheEditorSafe() {
  EditorFixture f;
  QVERIFY(f.openTestFile(20));
  // Marks the editor as having unsaved changes before the failed open.
  f.core.setModified();
  // A file holding only a signature cannot be loaded.
  QVERIFY(writeBytes(f.path("broken.spr"), QByteArray::fromHex("335a9d43")));
  TfrmFileDialog* d = showOpen(f);
  d->edtSpr->setText(f.path("broken.spr"));
  d->cmbVersion->setCurrentIndex(1);
  const std::string titleBefore = title(f);
  execute(d);
  QCOMPARE(f.host.lastText(), std::string("Cannot load Sprite file!"));
  QCOMPARE(title(f), titleBefore);
  QVERIFY(f.core.unsavedChanges);
  // The status line says so too.
  const QStringList status = f.main->statusLine().lines();
  QCOMPARE(status.size(), 2);
  QVERIFY2(status.at(0).startsWith("Cannot load " + f.path("broken.spr") + ": "),
           qPrintable(status.at(0)));
  QCOMPARE(status.at(1), QStringLiteral("test.spr is still open as it was, with its unsaved "
                                        "changes"));
  // So does an open that finds no version.
  QVERIFY(writeBytes(f.path("unknown.spr"), QByteArray::fromHex("0102030405060708")));
  // Reuses the same window. Auto detect on bytes no entry matches fails before any load is
  // attempted.
  d->edtSpr->setText(f.path("unknown.spr"));
  d->cmbVersion->setCurrentIndex(0);
  execute(d);
  QCOMPARE(f.host.lastText(), std::string("cannot auto detect this Sprite File!"));
  // The status lines are replaced, not appended to, after the second failure.
  QCOMPARE(
      f.main->statusLine().lines(),
      QStringList({"Cannot open " + f.path("unknown.spr") + ": Auto detect found no version for it",
                   "test.spr is still open as it was, with its unsaved changes"}));
  QCOMPARE(title(f), titleBefore);
  // The edited file is still there, rows and all, and paints: the colour of sprite 1 shows.
  QCOMPARE(listRows(f), 20);
  QWidget* const viewport = f.main->SpriteListBox->viewport();
  const QImage shot = viewport->grab().toImage();
  // The grab is taken at device resolution, so its size is the viewport size scaled by the pixel
  // ratio.
  QCOMPARE(shot.size(), viewport->size() * shot.devicePixelRatio());
  const QRgb first = tess::testing::testSpriteColour(1) | 0xFF000000u;
  int spriteColoured = 0;
  for (int y = 0; y < shot.height(); ++y) {
    // Counts pixels exactly equal to sprite 1's opaque colour. Any at all show that the kept file
    // still paints.
    for (int x = 0; x < shot.width(); ++x) spriteColoured += shot.pixel(x, y) == first ? 1 : 0;
  }
  QVERIFY(spriteColoured > 0);

  // The close prompt is still asked; No then shows the save window for the edited file.
  f.host.clearMessages();
  // Answers the first question with No.
  f.host.answers = {false};
  // Exit still asks about unsaved changes. Answering No opens the save window and does not end the
  // program, so terminations stays 0.
  f.main->Exit1Click();
  QCOMPARE(texts(f.host.messages),
           (std::vector<std::string>{"Are you sure you want close without saving?"}));
  QVERIFY(f.main->dialog && f.main->dialog->isSaving);
  QCOMPARE(f.host.terminations, 0);
}

// Enter presses Open or Save from the path and from the version, after a version name typed
// there has chosen it; the window keeps starting at "Select version", so Enter before a choice
// asks for one. A focused button is the one Enter presses.
void FileDialogTest::enterPressesTheWindowsButton() {
  EditorFixture f;
  QVERIFY(tess::testing::writeSprFile(f.path("a.spr"), tess::testing::makeTestSprites(7),
                                      0x439D5A33u, false));
  TfrmFileDialog* d = showOpen(f);
  // Makes the main window active so the key events below reach the focused widget.
  QApplication::setActiveWindow(f.main.get());
  d->edtSpr->setFocus();
  QTest::keyClicks(d->edtSpr, f.path("a.spr"));
  // Return from the path with no version chosen shows only the version request; the list keeps its
  // single row.
  QTest::keyClick(d->edtSpr, Qt::Key_Return);
  QCOMPARE(texts(f.host.messages), (std::vector<std::string>{"Select the Tibia Version!"}));
  QCOMPARE(d->cmbVersion->lineEdit()->placeholderText(), QStringLiteral("Select version"));
  QCOMPARE(listRows(f), 1);

  d->cmbVersion->setFocus();
  // Typing "7.6" and pressing Return both chooses that entry and runs the open, without a second
  // message.
  QTest::keyClicks(d->cmbVersion, QStringLiteral("7.6"));
  QTest::keyClick(d->cmbVersion, Qt::Key_Return);
  QCOMPARE(f.host.messages.size(), std::size_t{1});
  QCOMPARE(listRows(f), 7);
  QCOMPARE(title(f), tess::formatTitle("7.6", false, f.path("a.spr").toStdString()));

  // Switching to save mode clears the choice again.
  f.main->Save1Click();
  QCOMPARE(d->cmbVersion->currentText(), QString());
  d->cmbVersion->setCurrentIndex(1);
  d->edtSpr->setFocus();
  d->edtSpr->setText(f.path("b.spr"));
  // The keypad Enter key works the same way as Return.
  QTest::keyClick(d->edtSpr, Qt::Key_Enter);
  QVERIFY(f.host.messages.size() == 1);
  QVERIFY(QFileInfo::exists(f.path("b.spr")));
  QCOMPARE(title(f), tess::formatTitle("10.98", false, f.path("b.spr").toStdString()));

  // On the SPR button Enter browses, as a click there does.
  d->btnSpr->setFocus();
  // Return on the SPR button browses, as a click does. The chooser gets its first call, in save
  // mode.
  QTest::keyClick(d->btnSpr, Qt::Key_Return);
  QCOMPARE(f.chooser.calls.size(), std::size_t{1});
  QCOMPARE(f.chooser.calls.back().kind, tess::testing::ScriptedChooser::Kind::Save);
}

void FileDialogTest::closingDuringAnOpenIsDeferred() {
  EditorFixture f;
  QVERIFY(tess::testing::writeSprFile(f.path("run.spr"), tess::testing::makeTestSprites(40),
                                      0x439D5A33u, false));
  TfrmFileDialog* d = showOpen(f);
  const QPointer<TfrmFileDialog> watch(d);
  d->edtSpr->setText(f.path("run.spr"));
  d->cmbVersion->setCurrentIndex(1);
  RunProbe probe(f.core.spriteFile);
  bool refused = false;
  bool stillThere = false;
  // At sprite 10 closeWindow returns false. At sprite 20 the window is still the main window's
  // dialog, with a close pending.
  probe.action = [&](std::int32_t id, std::int32_t) {
    if (id == 10) refused = !d->closeWindow();
    if (id == 20) stillThere = f.main->dialog.data() == d && d->isClosePending();
  };
  execute(d);
  probe.action = nullptr;  // the window it looks at is going
  QVERIFY(refused);
  QVERIFY(stillThere);
  QCOMPARE(probe.lastId, 40);
  QVERIFY(f.host.messages.empty());
  QCOMPARE(listRows(f), 40);
  QCOMPARE(title(f), tess::formatTitle("7.6", false, f.path("run.spr").toStdString()));
  // Closed as soon as the run ended: the field is empty and the window goes away.
  QVERIFY(f.main->dialog.isNull());
  // QTRY_VERIFY lets the event loop run until the deferred deletion has happened.
  QTRY_VERIFY(watch.isNull());
  QCOMPARE(f.core.spriteFile.onLoadSprite.size(), std::size_t{1});  // the probe's alone

  // The next Open makes a fresh window that works.
  TfrmFileDialog* fresh = showOpen(f);
  QVERIFY(fresh);
  fresh->edtSpr->setText(f.path("run.spr"));
  fresh->cmbVersion->setCurrentIndex(0);
  execute(fresh);
  QVERIFY(f.host.messages.empty());
  // The new window's progress reaches all 40 sprites.
  QCOMPARE(fresh->pbSpr->value(), 40);
}

void FileDialogTest::newCommandDuringAnOpenClosesAfterTheRun() {
  EditorFixture f;
  QVERIFY(tess::testing::writeSprFile(f.path("run.spr"), tess::testing::makeTestSprites(30),
                                      0x439D5A33u, false));
  TfrmFileDialog* d = showOpen(f);
  const QPointer<TfrmFileDialog> watch(d);
  d->edtSpr->setText(f.path("run.spr"));
  d->cmbVersion->setCurrentIndex(0);
  RunProbe probe(f.core.spriteFile);
  probe.action = [&](std::int32_t id, std::int32_t) {
    // At sprite 5 the New window opens; at sprite 8 its create button is pressed mid-load.
    if (id == 5) f.main->New1Click();
    if (id == 8 && f.main->newDialog) {
      // A new file now would free the sprites the load is filling.
      f.main->newDialog->cmbVersion->setCurrentIndex(0);
      QTest::mouseClick(f.main->newDialog->Button1, Qt::LeftButton);
    }
  };
  execute(d);
  // The create attempt is refused with a status notice. The load still completes all 30 sprites.
  QCOMPARE(texts(f.host.messages), (std::vector<std::string>{"Its loading now"}));
  QCOMPARE(f.host.messages.front().caption, std::string("Status"));
  QCOMPARE(f.host.messages.front().icon, TMsgIcon::None);
  QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{30});
  QCOMPARE(listRows(f), 30);
  // The file window closes after the run, while the New window stays.
  QVERIFY(f.main->dialog.isNull());
  QVERIFY(!f.main->newDialog.isNull());
  QTRY_VERIFY(watch.isNull());
}

void FileDialogTest::closingDuringASaveIsDeferred() {
  EditorFixture f;
  QVERIFY(f.openTestFile(25));
  TfrmFileDialog* d = showSave(f);
  const QPointer<TfrmFileDialog> watch(d);
  const QString target = f.path("saved.spr");
  d->edtSpr->setText(target);
  d->cmbVersion->setCurrentIndex(1);
  RunProbe probe(f.core.spriteFile);
  bool refused = false;
  probe.action = [&](std::int32_t id, std::int32_t) {
    // At sprite 3 the close request during the save is refused.
    if (id == 3) refused = !d->closeWindow();
  };
  execute(d);
  QVERIFY(refused);
  QVERIFY(f.host.messages.empty());
  // The count at offsets 4 to 7 is 25, so the whole file was written despite the close request.
  QCOMPARE(readU32(fileBytes(target), 4), 25u);
  QVERIFY(f.main->dialog.isNull());
  QTRY_VERIFY(watch.isNull());
}

void FileDialogTest::secondExecuteDuringARunIsRefused() {
  // The same check runs once in open mode and once in save mode.
  for (const bool saving : {false, true}) {
    EditorFixture f;
    QVERIFY(f.openTestFile(15));
    TfrmFileDialog* d = saving ? showSave(f) : showOpen(f);
    // Open mode reloads test.spr, which openTestFile created. Save mode writes a new file.
    d->edtSpr->setText(saving ? f.path("second.spr") : f.path("test.spr"));
    d->cmbVersion->setCurrentIndex(saving ? 0 : 1);
    RunProbe probe(f.core.spriteFile);
    int nested = 0;
    // At sprite 4 a second Execute is tried from inside the run.
    probe.action = [&](std::int32_t id, std::int32_t) {
      if (id == 4) {
        ++nested;
        execute(d);
      }
    };
    f.host.clearMessages();
    execute(d);
    QCOMPARE(nested, 1);
    QCOMPARE(texts(f.host.messages), (std::vector<std::string>{"Its loading now"}));
    QCOMPARE(f.host.messages.front().caption, std::string("Status"));
    QCOMPARE(f.host.messages.front().icon, TMsgIcon::None);
    // 15 listener calls means only one run took place; the nested Execute started nothing.
    QCOMPARE(probe.calls, 15);  // one run only
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{15});
    QVERIFY(!d->isRunning());
  }
}

void FileDialogTest::progressAndAnimationFollowTheRun() {
  EditorFixture f;
  QVERIFY(tess::testing::writeSprFile(f.path("anim.spr"), tess::testing::makeTestSprites(3000),
                                      0x57BBD603u, true));
  TfrmFileDialog* d = showOpen(f);
  QVERIFY(d->animation->state() != QMovie::Running);
  d->edtSpr->setText(f.path("anim.spr"));
  d->cmbVersion->setCurrentIndex(2);
  RunProbe probe(f.core.spriteFile);
  int runningSeen = 0;
  int speedSeen = 0;
  int shownNeverAhead = 0;
  // On every sprite, checks that the animation is running at speed 600 and that the bar never
  // shows more than the current id.
  probe.action = [&](std::int32_t id, std::int32_t) {
    if (d->animation->state() == QMovie::Running) ++runningSeen;
    if (d->animation->speed() == 600) ++speedSeen;
    if (d->pbSpr->value() <= id) ++shownNeverAhead;
  };
  execute(d);
  // Each of the 3000 calls saw the animation running at that speed, with the bar not ahead.
  QCOMPARE(runningSeen, 3000);
  QCOMPARE(speedSeen, 3000);
  QCOMPARE(shownNeverAhead, 3000);
  QVERIFY(d->animation->state() != QMovie::Running);
  QCOMPARE(d->pbSpr->maximum(), 3000);
  QCOMPARE(d->pbSpr->value(), 3000);
  // The bar's text reads 100% once the run is complete.
  QCOMPARE(d->pbSpr->text(), QStringLiteral("100%"));

  // The bar moves during the run, redrawn a few times a second of the run's own time: with a
  // clock that advances 2 ms per sprite, the 6 s run is shown about every 200 ms, and never
  // twice within that time except for its end.
  std::int64_t now = 0;
  // clockMs is replaced with a fake clock that the probe advances by 2 ms per sprite: 3000 × 2 =
  // 6000 ms, giving about 30 redraws at 200 ms intervals.
  d->clockMs = [&] { return now; };
  std::vector<std::pair<std::int64_t, int>> shown;  // (time, value) at each change of the bar
  const QMetaObject::Connection watch = connect(d->pbSpr, &QProgressBar::valueChanged,
                                                [&](int value) { shown.emplace_back(now, value); });
  probe.action = [&](std::int32_t, std::int32_t) { now += 2; };
  d->edtSpr->setText(f.path("anim.spr"));
  d->cmbVersion->setCurrentIndex(2);
  execute(d);
  disconnect(watch);
  QVERIFY(f.host.messages.empty());
  // 25 to 33 redraws allows for the boundaries around the roughly 30 expected.
  QVERIFY2(shown.size() >= 25 && shown.size() <= 33, qPrintable(QString::number(shown.size())));
  QCOMPARE(shown.back().second, 3000);
  for (std::size_t k = 1; k < shown.size(); ++k) {
    QVERIFY(shown[k].second > shown[k - 1].second);
    // Values only ever increase. Every redraw except the final 3000 comes at least 200 ms after
    // the one before.
    if (shown[k].second != 3000) QVERIFY(shown[k].first - shown[k - 1].first >= 200);
  }

  // Every mode switch sets the parts complete back to 0 and keeps the total.
  d->enterInOpenMode();
  QCOMPARE(d->pbSpr->value(), 0);
  QCOMPARE(d->pbSpr->maximum(), 3000);

  // A listener call from a run of another size takes the new total at once.
  d->onSpriteLoad(1, 4);
  QCOMPARE(d->pbSpr->maximum(), 4);
  d->onSpriteLoad(4, 4);
  QCOMPARE(d->pbSpr->value(), 4);
}

void FileDialogTest::propertiesWindowIsRefreshedAfterAnOpen() {
  EditorFixture f;
  QVERIFY(f.openTestFile(3));
  // Opens the properties window before the next open, so the test can see whether it is refreshed.
  f.main->Properties1Click();
  QVERIFY(f.main->propertiesDialog);
  QVERIFY(tess::testing::writeSprFile(f.path("more.spr"), tess::testing::makeTestSprites(11),
                                      0x57BBD603u, true));
  TfrmFileDialog* d = showOpen(f);
  d->edtSpr->setText(f.path("more.spr"));
  d->cmbVersion->setCurrentIndex(0);
  execute(d);
  QVERIFY(f.host.messages.empty());
  QCOMPARE(f.main->propertiesDialog->lblSprCount->text(), QStringLiteral("11"));
  // The signature is shown as uppercase hex with no prefix.
  QCOMPARE(f.main->propertiesDialog->lblSprSignatureValue->text(), QStringLiteral("57BBD603"));
}

// Supplies the test program's main function for this class.
TESS_UI_TEST_MAIN(FileDialogTest)
#include "test_filedialog.moc"
