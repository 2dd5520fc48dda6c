// Work on the sprite file and its object file as one pair, driven through the real main window:
// Save writing both files, in the version chosen, both or neither; an interrupted pair save
// settled when the file is next opened; Save compacted; objects imported from another client's
// pair as one step of the history, undone, redone and recovered after a crash; and objects
// exported as a small pair of their own.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "bitmap/TBitmap32.h"
#include "core/openObjects.h"
#include "fileio/FilePair.h"
#include "objects/ObjectFixtures.h"
#include "objects/objectFile.h"
#include "sprite/TSpriteFile.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/WorkJournal.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmFileDialog.h"
#include "ui/windows/TfrmObjectTransfer.h"
#include "ui/windows/TfrmObjects.h"
#include "ui/windows/TfrmSaveCompacted.h"

using tess::objects::TBlockShape;
using tess::objects::TObjectCategory;
using tess::objects::TObjectFamily;
using tess::objects::TObjectLayout;
using tess::testing::EditorFixture;

namespace {

const TObjectLayout k1098{TObjectFamily::V1000, true, true, true};
const TObjectLayout k860{TObjectFamily::V860, false, false, false};
constexpr std::uint32_t k860Signature = 0x4C2C7993u;

EditorFixture::Options pairVersions() {
  EditorFixture::Options options;
  options.versions = {
      {"7.6", 0x439D5A33u, false},
      {"10.98", 0x57BBD603u, true, false,
       "DATSignature=4A10\nDATFamily=10.00-10.98\nDATExtended=1\nDATFrameDurations=1\n"
       "DATFrameGroups=1\n"},
      {"8.60", 0x4C220594u, false, false, "DATSignature=4C2C7993\nDATFamily=8.60-9.86\n"}};
  return options;
}
constexpr int k1098Index = 1;  // in the catalog; the open window lists "Auto detect" first
constexpr int k860Index = 2;

// Ten sprites: 5 is empty and drawn by nothing, 6 has the pixels of 2, the others differ.
std::vector<std::unique_ptr<tess::TSprite>> pairSprites() {
  std::vector<std::unique_ptr<tess::TSprite>> sprites;
  for (int id = 1; id <= 10; ++id) {
    if (id == 5) {
      sprites.push_back(tess::testing::makeEmptySprite(id));
    } else {
      sprites.push_back(
          tess::testing::makeFilledSprite(id, tess::testing::testSpriteColour(id == 6 ? 2 : id)));
    }
  }
  return sprites;
}

// Item 100 draws sprite 1, item 101 sprites 2-4 as three frames, item 102 sprite 6 (the pixels
// of 2), effect 1 sprites 7-10; `beyond` adds item 103 drawing sprite 11, which the file lacks.
std::vector<tess::objects::TObject> pairObjects(const TObjectLayout& layout, bool beyond = false) {
  using tess::testing::object;
  std::vector<tess::objects::TObject> objects = {
      object(layout, TObjectCategory::Item, 100, {}, TBlockShape{}, 1),
      object(layout, TObjectCategory::Item, 101, {}, TBlockShape{.frames = 3}, 2),
      object(layout, TObjectCategory::Item, 102, {}, TBlockShape{}, 6),
  };
  if (beyond) objects.push_back(object(layout, TObjectCategory::Item, 103, {}, TBlockShape{}, 11));
  objects.push_back(object(layout, TObjectCategory::Effect, 1, {}, TBlockShape{.patternX = 4}, 7));
  return objects;
}

std::vector<std::uint8_t> objectBytes(bool beyond = false) {
  tess::objects::TObjectFile file;
  std::string reason;
  if (!tess::objects::TObjectFile::build(0x4A10, k1098, pairObjects(k1098, beyond), file, reason)) {
    qWarning("%s", reason.c_str());
  }
  return file.bytes();
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
}

// Tibia.spr and Tibia.dat as 10.98 in the fixture's folder; the sprite file's path.
QString writePair(const EditorFixture& f, bool beyond = false) {
  const QString sprites = f.path("Tibia.spr");
  if (!tess::testing::writeSprFile(sprites, pairSprites(), 0x57BBD603u, true)) {
    qWarning("cannot write %s", qPrintable(sprites));
  }
  writeBytes(f.path("Tibia.dat"), objectBytes(beyond));
  return sprites;
}

// Other.spr and Other.dat as 10.98: sprite 1 has the pixels of Tibia.spr's sprite 1, the others
// are new; item 100 draws sprite 1, item 101 sprites 2-3 as two frames, item 102 sprite 4.
void writeOtherPair(const EditorFixture& f) {
  std::vector<std::unique_ptr<tess::TSprite>> sprites;
  sprites.push_back(tess::testing::makeFilledSprite(1, tess::testing::testSpriteColour(1)));
  for (int id = 2; id <= 4; ++id) {
    sprites.push_back(
        tess::testing::makeFilledSprite(id, tess::testing::testSpriteColour(30 + id)));
  }
  if (!tess::testing::writeSprFile(f.path("Other.spr"), std::move(sprites), 0x57BBD603u, true)) {
    qWarning("cannot write Other.spr");
  }
  using tess::testing::object;
  tess::objects::TObjectFile file;
  std::string reason;
  if (!tess::objects::TObjectFile::build(
          0x4A10, k1098,
          {object(k1098, TObjectCategory::Item, 100, {}, TBlockShape{}, 1),
           object(k1098, TObjectCategory::Item, 101, {}, TBlockShape{.frames = 2}, 2),
           object(k1098, TObjectCategory::Item, 102, {}, TBlockShape{}, 4)},
          file, reason)) {
    qWarning("%s", reason.c_str());
  }
  writeBytes(f.path("Other.dat"), file.bytes());
}

// Objects > Import objects... of items 100-101 of Other's pair, through the window.
void importFromOther(EditorFixture& f) {
  f.main->ImportObjects1->trigger();
  QVERIFY(f.main->transferDialog);
  tess::TfrmObjectTransfer& window = *f.main->transferDialog;
  f.chooser.openAnswers.push_back({{f.path("Other.spr")}});
  QTest::mouseClick(window.btnSpr, Qt::LeftButton);
  QCOMPARE(window.edtDat->text(), f.path("Other.dat"));
  QTest::keyClicks(window.edtIds[0], "100-101");
  QTest::mouseClick(window.btnExecute, Qt::LeftButton);
}

std::size_t objectCount(const EditorFixture& f) {
  return f.core.objects ? f.core.objects->file().size() : 0;
}

QStringList statusOf(const EditorFixture& f) { return f.main->statusLine().lines(); }

bool statusHas(const EditorFixture& f, const QString& text) {
  for (const QString& line : statusOf(f)) {
    if (line.contains(text)) return true;
  }
  return false;
}

// Files the pair writer leaves only while it runs.
QStringList leftovers(const EditorFixture& f) {
  return QDir(f.dir()).entryList({"*.tess-pair*"}, QDir::Files);
}

void saveAs(EditorFixture& f, const QString& path, int versionIndex) {
  f.main->Save1Click();
  f.main->dialog->edtSpr->setText(path);
  f.main->dialog->cmbVersion->setCurrentIndex(versionIndex);
  QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
}

// The object file at `path` read as `layout`, or an empty file.
tess::objects::TObjectFile readObjects(const QString& path, const TObjectLayout& layout) {
  const QByteArray bytes = bytesOf(path);
  tess::objects::TObjectFile file;
  tess::objects::TObjectReadError error;
  if (!tess::objects::readObjectBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), layout,
                                      file, error)) {
    qWarning("%s does not read", qPrintable(path));
  }
  return file;
}

std::size_t spriteCountOf(EditorFixture& f, const QString& path, bool sprite32) {
  tess::TSpriteFile file(f.host);
  if (!file.load(path.toStdString(), tess::TSprLayout{sprite32, false})) return 0;
  return file.Sprites.size();
}

}  // namespace

class PairWorkTest : public QObject {
  Q_OBJECT

 private slots:
  // Save with objects open writes both files; in the same version the object file comes back
  // byte for byte, and the title and the status line name both.
  void saveWritesBothFiles() {
    EditorFixture f(pairVersions());
    const QString sprites = writePair(f);
    f.main->openFromCommandLine(sprites);
    QVERIFY(f.core.objects);
    const QString copy = f.path("Copy.spr");
    saveAs(f, copy, k1098Index);
    QCOMPARE(f.core.currentFileName, copy.toStdString());
    QCOMPARE(bytesOf(f.path("Copy.dat")), bytesOf(f.path("Tibia.dat")));
    QCOMPARE(spriteCountOf(f, copy, true), std::size_t{10});
    QVERIFY(f.core.objects);
    QCOMPARE(f.core.objects->path(), f.path("Copy.dat").toStdString());
    QCOMPARE(f.main->windowTitle(), "Tessaline (10.98) - file: " + copy + " + Copy.dat");
    QVERIFY2(statusOf(f).value(0).startsWith("Saved 10 sprites and 4 objects (Copy.dat) as 10.98"),
             qPrintable(statusOf(f).join('|')));
    QCOMPARE(leftovers(f), QStringList());
  }

  // Another version: the objects move into its layout and the status line says what went.
  void saveAsAnotherVersionMovesTheObjects() {
    EditorFixture f(pairVersions());
    f.main->openFromCommandLine(writePair(f));
    const QString copy = f.path("Old.spr");
    saveAs(f, copy, k860Index);
    QCOMPARE(f.core.currentFileName, copy.toStdString());
    const tess::objects::TObjectFile saved = readObjects(f.path("Old.dat"), k860);
    QCOMPARE(saved.size(), std::size_t{4});
    QCOMPARE(saved.header().signature, k860Signature);
    QCOMPARE(spriteCountOf(f, copy, false), std::size_t{10});
    QVERIFY2(statusHas(f, "frame durations dropped from 1 animation"),
             qPrintable(statusOf(f).join('|')));
    QCOMPARE(f.core.objects->file().layout().family, TObjectFamily::V860);
    QCOMPARE(f.main->windowTitle(), "Tessaline (8.60) - file: " + copy + " + Old.dat");
  }

  // Objects naming a sprite the file lacks make a client that closes at start: nothing is
  // written, the files on disk and the work stay, and the box says which object.
  void anOutOfStepPairIsNeverWritten() {
    EditorFixture f(pairVersions());
    const QString sprites = writePair(f, true);
    const QByteArray before = bytesOf(sprites);
    const QByteArray objectsBefore = bytesOf(f.path("Tibia.dat"));
    f.main->openFromCommandLine(sprites);
    QVERIFY(f.core.objects);
    f.host.clearMessages();
    saveAs(f, sprites, k1098Index);
    QVERIFY(f.host.last());
    QCOMPARE(f.host.lastText(), std::string("Cannot save Sprite File!"));
    QVERIFY(f.host.last()->details.find("item 103") != std::string::npos);
    QCOMPARE(bytesOf(sprites), before);
    QCOMPARE(bytesOf(f.path("Tibia.dat")), objectsBefore);
    QCOMPARE(leftovers(f), QStringList());
    QVERIFY2(statusOf(f).value(0).startsWith("Cannot save " + sprites +
                                             ": Tibia.dat names sprites the sprite file does not "
                                             "have: item 103"),
             qPrintable(statusOf(f).join('|')));
  }

  // A pair save cut off after its record was written is finished by the next open, which says
  // so, and shows the new files.
  void anInterruptedPairSaveIsFinishedOnOpen() {
    EditorFixture f(pairVersions());
    const QString sprites = writePair(f);
    const QString newSprites = f.path("New.spr");
    QVERIFY(tess::testing::writeSprFile(newSprites, tess::testing::makeTestSprites(12), 0x57BBD603u,
                                        true));
    const QByteArray spriteBytes = bytesOf(newSprites);
    const std::vector<std::uint8_t> datBytes = objectBytes();
    const auto writer = [](const QByteArray& bytes) {
      return [bytes](tess::TFileSink& sink) {
        sink.write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                   static_cast<std::size_t>(bytes.size()));
      };
    };
    struct Cut {};
    try {
      tess::writeFilePair({sprites.toStdString(), writer(spriteBytes)},
                          {f.path("Tibia.dat").toStdString(),
                           writer(QByteArray(reinterpret_cast<const char*>(datBytes.data()),
                                             static_cast<qsizetype>(datBytes.size())))},
                          false, [](tess::TPairStep step) {
                            if (step == tess::TPairStep::Recorded) throw Cut{};
                          });
      QFAIL("the write ran to its end");
    } catch (const Cut&) {
    }
    QVERIFY(!leftovers(f).isEmpty());
    f.main->openFromCommandLine(sprites);
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{12});
    QVERIFY2(statusHas(f, "An interrupted save of Tibia.spr and Tibia.dat was finished."),
             qPrintable(statusOf(f).join('|')));
    QCOMPARE(leftovers(f), QStringList());
    QCOMPARE(bytesOf(sprites), spriteBytes);
  }

  // Save compacted writes a new pair without the sprites no object draws, and with the check box
  // also without those equal to a lower one; the work in the window stays as it was.
  void saveCompacted_data() {
    QTest::addColumn<bool>("dedupe");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("why");
    QTest::newRow("unused") << false << 9 << "1 sprite drawn by no object";
    QTest::newRow("dedupe") << true << 8
                            << "1 sprite drawn by no object, 1 sprite equal to a lower one";
  }
  void saveCompacted() {
    QFETCH(bool, dedupe);
    QFETCH(int, kept);
    QFETCH(QString, why);
    EditorFixture f(pairVersions());
    const QString sprites = writePair(f);
    f.main->openFromCommandLine(sprites);
    QVERIFY(f.core.objects);
    f.main->SaveCompacted1->trigger();
    QVERIFY(f.main->compactDialog);
    tess::TfrmSaveCompacted& window = *f.main->compactDialog;
    f.chooser.saveAnswers.push_back({f.path("Small.spr")});
    QTest::mouseClick(window.btnSpr, Qt::LeftButton);
    QCOMPARE(window.edtSpr->text(), f.path("Small.spr"));
    QCOMPARE(window.lblObjects->text(), QString("Objects to Small.dat"));
    if (dedupe) QTest::mouseClick(window.chkDedupe, Qt::LeftButton);
    QCOMPARE(window.chkDedupe->isChecked(), dedupe);
    QTest::mouseClick(window.btnSave, Qt::LeftButton);

    QCOMPARE(spriteCountOf(f, f.path("Small.spr"), true), std::size_t(kept));
    const tess::objects::TObjectFile compacted = readObjects(f.path("Small.dat"), k1098);
    QCOMPARE(compacted.size(), std::size_t{4});
    QVERIFY2(statusOf(f).value(0).startsWith(
                 QString("Saved Small.spr and Small.dat: %1 sprites of 10, %2 removed")
                     .arg(kept)
                     .arg(10 - kept == 1 ? "1 sprite" : QString("%1 sprites").arg(10 - kept))),
             qPrintable(statusOf(f).join('|')));
    QVERIFY2(statusHas(f, why), qPrintable(statusOf(f).join('|')));
    QVERIFY(statusHas(f, "bytes saved"));
    QVERIFY(!f.main->compactDialog);
    // The window's pair is the one it was.
    QCOMPARE(f.core.currentFileName, sprites.toStdString());
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{10});
    QCOMPARE(f.core.objects->path(), f.path("Tibia.dat").toStdString());
    QCOMPARE(leftovers(f), QStringList());
  }

  // Without objects there is nothing to compact by; a compacted pair never replaces its source.
  void saveCompactedRefusals() {
    EditorFixture f(pairVersions());
    QVERIFY(f.openTestFile(10, k1098Index));
    f.main->SaveCompacted1->trigger();
    QVERIFY(!f.main->compactDialog);
    QVERIFY(f.host.lastText().find("needs the object file") != std::string::npos);

    const QString sprites = writePair(f);
    f.main->openFromCommandLine(sprites);
    const QByteArray before = bytesOf(sprites);
    f.main->SaveCompacted1->trigger();
    QVERIFY(f.main->compactDialog);
    f.main->compactDialog->edtSpr->setText(sprites);
    QTest::mouseClick(f.main->compactDialog->btnSave, Qt::LeftButton);
    QVERIFY(f.host.lastText().find("cannot replace the files it is made from") !=
            std::string::npos);
    QCOMPARE(bytesOf(sprites), before);
    QVERIFY(f.main->compactDialog);
  }
  // Import objects brings the chosen objects after the last of their kind, appends the sprites
  // they draw that the file lacks and reuses the one it has, as one step: undone, both the
  // sprites and the objects are as before; redone, as after; saved, both files hold it.
  void importObjectsIsOneStep() {
    EditorFixture f(pairVersions());
    const QString sprites = writePair(f);
    writeOtherPair(f);
    f.main->openFromCommandLine(sprites);
    QVERIFY(f.core.objects);
    importFromOther(f);
    QVERIFY(!f.main->transferDialog);
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{12});
    QCOMPARE(objectCount(f), std::size_t{6});
    QVERIFY(f.core.objects->file().indexOf(TObjectCategory::Item, 104));
    QVERIFY2(statusOf(f).value(0) ==
                 "Imported 2 objects from Other.dat: 2 sprites added, 1 sprite found in the file "
                 "already",
             qPrintable(statusOf(f).join('|')));
    QVERIFY(f.core.unsavedChanges);
    QCOMPARE(f.main->Undo1->text(), QStringLiteral("Undo Import 2 objects"));
    // The new sprites are selected.
    QCOMPARE(f.main->SpriteListBox->selectionModel()->selectedRows().size(), 2);

    QTest::keyClick(f.main->SpriteListBox, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{10});
    QCOMPARE(objectCount(f), std::size_t{4});
    QVERIFY(!f.core.unsavedChanges);
    QTest::keyClick(f.main->SpriteListBox, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{12});
    QCOMPARE(objectCount(f), std::size_t{6});

    // Closing the imported objects before they are saved asks first.
    f.host.answers = {false};
    f.main->objectCommands().CloseObjects1->trigger();
    QVERIFY(f.host.last() && f.host.last()->question);
    QCOMPARE(objectCount(f), std::size_t{6});

    saveAs(f, sprites, k1098Index);
    QVERIFY(!f.core.unsavedChanges);
    QVERIFY(!f.core.objects->edited());
    QCOMPARE(readObjects(f.path("Tibia.dat"), k1098).size(), std::size_t{6});
    QCOMPARE(spriteCountOf(f, sprites, true), std::size_t{12});
  }

  // An import that cannot be done changes nothing and says why.
  void importObjectsRefusals() {
    EditorFixture f(pairVersions());
    f.main->openFromCommandLine(writePair(f));
    writeOtherPair(f);
    f.main->ImportObjects1->trigger();
    tess::TfrmObjectTransfer& window = *f.main->transferDialog;
    window.edtSpr->setText(f.path("Other.spr"));
    window.edtDat->setText(f.path("Other.dat"));
    window.edtIds[1]->setText("1");
    QTest::mouseClick(window.btnExecute, Qt::LeftButton);
    QCOMPARE(f.host.lastText(), std::string("Outfits: has no outfit 1"));
    window.edtIds[1]->clear();
    window.edtIds[0]->setText("100,x");
    QTest::mouseClick(window.btnExecute, Qt::LeftButton);
    QVERIFY(f.host.lastText().find("Items: bad ID list") == 0);
    window.edtIds[0]->clear();
    QTest::mouseClick(window.btnExecute, Qt::LeftButton);
    QVERIFY(f.host.lastText().find("Name the objects") == 0);
    window.edtDat->setText(f.path("Tibia.spr"));
    window.edtIds[0]->setText("100");
    QTest::mouseClick(window.btnExecute, Qt::LeftButton);
    QCOMPARE(f.host.lastText(),
             std::string("Cannot read the pair to import from. Nothing was changed."));
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{10});
    QCOMPARE(objectCount(f), std::size_t{4});
    QVERIFY(!f.main->Undo1->isEnabled());
  }

  // The editor ends after an import without saving; the next start recovers the import from the
  // journal with the rest of the work, as one step that undoes like any other.
  void anImportIsRecoveredAfterACrash() {
    QTemporaryDir state;
    EditorFixture::Options options = pairVersions();
    options.stateDir = state.path();
    std::unique_ptr<EditorFixture> first = std::make_unique<EditorFixture>(options);
    const QString sprites = writePair(*first);
    writeOtherPair(*first);
    first->main->openFromCommandLine(sprites);
    importFromOther(*first);
    QCOMPARE(objectCount(*first), std::size_t{6});
    QVERIFY(first->main->journal().flush());
    // The window goes as in a crash; its folder, and the pair in it, stay.
    first->main.reset();

    EditorFixture next(options);
    next.host.choices = {0};  // Recover
    next.main->offerRecovery();
    QCOMPARE(next.core.spriteFile.Sprites.size(), std::size_t{12});
    QCOMPARE(objectCount(next), std::size_t{6});
    QVERIFY(next.core.objects->file().indexOf(TObjectCategory::Item, 104));
    QVERIFY(next.core.unsavedChanges);
    QCOMPARE(next.main->Undo1->text(), QStringLiteral("Undo Import objects"));
    QTest::keyClick(next.main->SpriteListBox, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(next.core.spriteFile.Sprites.size(), std::size_t{10});
    QCOMPARE(objectCount(next), std::size_t{4});
  }

  // Export objects writes the chosen objects, those selected in the objects window to begin
  // with, and just their sprites as a pair of the version chosen.
  void exportObjectsWritesASmallPair() {
    EditorFixture f(pairVersions());
    f.main->openFromCommandLine(writePair(f));
    f.main->Objects1Click();
    QVERIFY(f.main->objectsDialog);
    QVERIFY(f.main->objectsDialog->showObject(TObjectCategory::Item, 101));
    f.main->ExportObjects1->trigger();
    QVERIFY(f.main->transferDialog);
    tess::TfrmObjectTransfer& window = *f.main->transferDialog;
    QCOMPARE(window.edtIds[0]->text(), QString("101"));
    QTest::keyClicks(window.edtIds[2], "1");
    f.chooser.saveAnswers.push_back({f.path("Small.spr")});
    QTest::mouseClick(window.btnSpr, Qt::LeftButton);
    QCOMPARE(window.edtDat->text(), f.path("Small.dat"));
    window.cmbVersion->setCurrentIndex(k860Index);
    QTest::mouseClick(window.btnExecute, Qt::LeftButton);

    // Item 101 draws sprites 2-4, effect 1 sprites 7-10.
    QCOMPARE(spriteCountOf(f, f.path("Small.spr"), false), std::size_t{7});
    const tess::objects::TObjectFile small = readObjects(f.path("Small.dat"), k860);
    QCOMPARE(small.size(), std::size_t{2});
    QVERIFY2(
        statusOf(f).value(0) == "Exported 2 objects as 8.60 to Small.spr and Small.dat: 7 sprites",
        qPrintable(statusOf(f).join('|')));
    QVERIFY(statusHas(f, "frame durations dropped from 1 animation"));
    QCOMPARE(leftovers(f), QStringList());
    QVERIFY(!f.core.unsavedChanges);
  }
};

TESS_UI_TEST_MAIN(PairWorkTest)
#include "test_pair_work.moc"
