// The object file beside the sprite file, driven through the real main window: opening it with
// its sprite file or from the File menu, the switch that decides and its memory, an object file
// that does not read, closing it, the title; and which objects draw each sprite, on the status
// bar, in the preview and in the list's menu, for Select unused, for Replace and Clear, and
// across an Add undone and redone.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "bitmap/TBitmap32.h"
#include "core/openObjects.h"
#include "image/PNG.h"
#include "objects/ObjectFixtures.h"
#include "objects/objectFile.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmFileDialog.h"
#include "ui/windows/TfrmPreview.h"
#include "ui/windows/UsedBy.h"

using tess::TBitmap32;
using tess::TObjectCommands;
using tess::objects::TBlockShape;
using tess::objects::TObjectCategory;
using tess::testing::EditorFixture;

namespace {

const tess::objects::TObjectLayout k1098{tess::objects::TObjectFamily::V1000, true, true, true};
const tess::objects::TObjectLayout k1098NoGroups{tess::objects::TObjectFamily::V1000, true, true,
                                                 false};
const std::string k1098Keys =
    "DATSignature=4A10\nDATFamily=10.00-10.98\nDATExtended=1\nDATFrameDurations=1\n"
    "DATFrameGroups=1\n";
const std::string k1098Layout = "10.98 with extended IDs, frame durations and frame groups";
constexpr int kSprites = 40;  // every fifth one empty (makeTestSprites)

EditorFixture::Options withObjectVersions(const QString& stateDir = {}) {
  EditorFixture::Options options;
  options.versions = {{"7.6", 0x439D5A33u, false}, {"10.98", 0x57BBD603u, true, false, k1098Keys}};
  options.stateDir = stateDir;
  return options;
}

// Item 100 draws sprite 1; item 101 sprites 2-4 as three frames; item 102 sprite 2 again; item
// 103 sprite 41, one past the sprite file's end; outfit 1 faces four ways idle (sprites 20-23)
// and moving (1020-1031).
std::vector<tess::objects::TObject> sampleObjects(const tess::objects::TObjectLayout& layout) {
  using tess::testing::object;
  return {
      object(layout, TObjectCategory::Item, 100, {}, TBlockShape{}, 1),
      object(layout, TObjectCategory::Item, 101, {}, TBlockShape{.frames = 3}, 2),
      object(layout, TObjectCategory::Item, 102, {}, TBlockShape{}, 2),
      object(layout, TObjectCategory::Item, 103, {}, TBlockShape{}, 41),
      object(layout, TObjectCategory::Outfit, 1, {}, TBlockShape{.patternX = 4}, 20),
  };
}

bool writeObjects(const QString& path, const tess::objects::TObjectLayout& layout = k1098) {
  tess::objects::TObjectFile file;
  std::string reason;
  if (!tess::objects::TObjectFile::build(0x4A10, layout, sampleObjects(layout), file, reason)) {
    qWarning("%s", reason.c_str());
    return false;
  }
  return tess::objects::writeObjectFile(path.toStdString(), file, reason);
}

// `base`.spr of the test sprites as 10.98 in the fixture's folder, with `base`.dat of the
// sample objects beside it when `withObjects`. The sprite file's path.
QString writePair(const EditorFixture& f, const QString& base, bool withObjects = true) {
  const QString sprites = f.path(base + ".spr");
  if (!tess::testing::writeSprFile(sprites, tess::testing::makeTestSprites(kSprites), 0x57BBD603u,
                                   true)) {
    qWarning("cannot write %s", qPrintable(sprites));
  }
  if (withObjects && !writeObjects(f.path(base + ".dat"))) qWarning("cannot write objects");
  return sprites;
}

QString writeBytes(const EditorFixture& f, const QString& name, const QByteArray& bytes) {
  QFile file(f.path(name));
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return file.fileName();
}

QString writePng(const EditorFixture& f, const QString& name) {
  TBitmap32 picture;
  picture.SetSizeAndFill(32, 32, 0xFF336699u);
  const QString path = f.path(name);
  tess::savePngFile(picture, path.toStdString());
  return path;
}

QStringList statusOf(const EditorFixture& f) { return f.main->statusLine().lines(); }
TObjectCommands& objectsOf(const EditorFixture& f) { return f.main->objectCommands(); }
QString titleOf(const EditorFixture& f) { return f.main->windowTitle(); }

// Runs what the window left for the event loop (a note or a box after an open) until `done`.
template <typename Condition>
bool settles(Condition done) {
  QCoreApplication::processEvents();
  return QTest::qWaitFor(done);
}

void clickRow(EditorFixture& f, int row) {
  QListView& list = *f.main->SpriteListBox;
  const QModelIndex index = f.main->spriteListModel->index(row);
  list.scrollTo(index);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
}

void selectRows(EditorFixture& f, const std::vector<int>& rows) {
  QListView& list = *f.main->SpriteListBox;
  list.clearSelection();
  for (const int row : rows) {
    const QModelIndex index = f.main->spriteListModel->index(row);
    list.scrollTo(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list.visualRect(index).center());
  }
}

// The right press on `row` and the list's menu it opens.
QMenu& rowMenu(EditorFixture& f, int row) {
  QListView& list = *f.main->SpriteListBox;
  const QModelIndex index = f.main->spriteListModel->index(row);
  list.scrollTo(index);
  const QPoint at = list.visualRect(index).center();
  QTest::mousePress(list.viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, at);
  emit list.customContextMenuRequested(at);
  QMenu& menu = *f.main->PopupMenu1;
  if (!QTest::qWaitFor([&] { return menu.isVisible(); })) qWarning("the menu did not show");
  return menu;
}

// Activates the first link of `label` from the keyboard, as a user tabbing to it does.
void activateFirstLink(QLabel& label) {
  label.setFocus();
  QTest::keyClick(&label, Qt::Key_Tab);
  QTest::keyClick(&label, Qt::Key_Return);
}

std::string usedBy(const EditorFixture& f, std::uint32_t sprite) {
  return tess::usedByText(*f.core.objects, sprite);
}

}  // namespace

class ObjectsOpenTest : public QObject {
  Q_OBJECT

 private slots:
  // A sprite file named on the command line brings the object file of its name; the title and
  // the status line say so, and every window hears of it.
  void theObjectFileBesideComesWithTheSpriteFile() {
    EditorFixture f(withObjectVersions());
    const QString sprites = writePair(f, "Tibia");
    QSignalSpy changed(f.main.get(), &tess::TfrmMain::objectsChanged);
    f.main->openFromCommandLine(sprites);
    QVERIFY(f.core.objects);
    QCOMPARE(f.core.objects->path(), f.path("Tibia.dat").toStdString());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(titleOf(f), "Tessaline (10.98) - file: " + sprites + " + Tibia.dat");
    const QString opened =
        QString::fromStdString("Opened Tibia.dat as " + k1098Layout + ": 4 items and 1 outfit");
    QVERIFY(settles([&] { return statusOf(f).contains(opened); }));
    // After what the open itself says, with what the user should know of the pair.
    QVERIFY(statusOf(f).first().startsWith("Opened 40 sprites as 10.98"));
    QVERIFY(
        statusOf(f).contains("Its objects draw sprites up to ID 1031; the sprite file has 40 "
                             "sprites"));
    QVERIFY(objectsOf(f).CloseObjects1->isEnabled());

    // Another sprite file lets them go; one without an object file beside it brings none.
    const QString alone = writePair(f, "Alone", false);
    f.main->openFromCommandLine(alone);
    QVERIFY(!f.core.objects);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(titleOf(f), "Tessaline (10.98) - file: " + alone);
    QVERIFY(!objectsOf(f).CloseObjects1->isEnabled());
  }

  // The switch in the File menu decides, and the next run finds it as it was left.
  void theSwitchDecidesAndIsRemembered() {
    QTemporaryDir state;
    {
      EditorFixture f(withObjectVersions(state.path()));
      QAction& beside = *objectsOf(f).OpenObjectsBeside1;
      QVERIFY(beside.isCheckable());
      QVERIFY(beside.isChecked());
      QVERIFY(f.main->File1->actions().contains(&beside));
      beside.trigger();
      QVERIFY(!beside.isChecked());
      f.main->openFromCommandLine(writePair(f, "Tibia"));
      QVERIFY(f.core.spriteFile.loaded);
      QVERIFY(!f.core.objects);
    }
    {
      EditorFixture f(withObjectVersions(state.path()));
      QAction& beside = *objectsOf(f).OpenObjectsBeside1;
      QVERIFY(!beside.isChecked());
      beside.trigger();
      f.main->openFromCommandLine(writePair(f, "Tibia"));
      QVERIFY(f.core.objects);
    }
    EditorFixture f(withObjectVersions(state.path()));
    QVERIFY(objectsOf(f).OpenObjectsBeside1->isChecked());
    // Kept where the run keeps its state, never in the user's own settings.
    QVERIFY(QFile::exists(state.path() + "/tessaline/settings.ini"));
  }

  // File > Open objects... reads the file chosen in the layout of the sprite file's version,
  // else in the one that reads it, and says which.
  void openObjectsFromTheMenu_data() {
    QTest::addColumn<bool>("inItsVersionsLayout");
    QTest::newRow("the version's layout") << true;
    QTest::newRow("another layout") << false;
  }
  void openObjectsFromTheMenu() {
    QFETCH(bool, inItsVersionsLayout);
    EditorFixture f(withObjectVersions());
    f.main->openFromCommandLine(writePair(f, "Tibia", false));
    const QString chosen = f.path("objects.dat");
    QVERIFY(writeObjects(chosen, inItsVersionsLayout ? k1098 : k1098NoGroups));
    f.chooser.openAnswers.push_back({{chosen}});
    QSignalSpy changed(f.main.get(), &tess::TfrmMain::objectsChanged);
    objectsOf(f).OpenObjects1->trigger();
    QCOMPARE(f.chooser.calls.back().setup.filter, QString("Object files (*.dat)"));
    QVERIFY(f.core.objects);
    QCOMPARE(changed.count(), 1);
    QVERIFY(titleOf(f).endsWith(" + objects.dat"));
    const QStringList lines = statusOf(f);
    if (inItsVersionsLayout) {
      QCOMPARE(lines.first(), QString::fromStdString("Opened objects.dat as " + k1098Layout +
                                                     ": 4 items and 1 outfit"));
      QVERIFY(!lines.join('\n').contains("tried first"));
    } else {
      QCOMPARE(lines.first(),
               QString("Opened objects.dat as 10.00-10.98 with extended IDs and frame durations: "
                       "4 items and 1 outfit"));
      QVERIFY(lines.at(1).startsWith(
          QString::fromStdString("The layout tried first did not read it: " + k1098Layout)));
    }
    QVERIFY(f.host.messages.empty());
  }

  // An object file that does not read leaves the sprite file, the objects open before and the
  // title as they were, and says why in a box and on the status line.
  void anObjectFileThatDoesNotReadKeepsTheWork_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("beside");
    QByteArray whole;
    {
      QTemporaryDir dir;
      QVERIFY(writeObjects(dir.filePath("whole.dat")));
      QFile file(dir.filePath("whole.dat"));
      QVERIFY(file.open(QIODevice::ReadOnly));
      whole = file.readAll();
    }
    QByteArray hostile = whole;
    hostile[5] = '\xFF';  // the highest item ID: far more items than the file holds
    for (const bool beside : {true, false}) {
      const char* way = beside ? "beside" : "menu";
      QTest::newRow(qPrintable(QString("%1: empty").arg(way))) << QByteArray() << beside;
      QTest::newRow(qPrintable(QString("%1: text").arg(way)))
          << QByteArray("not an object file at all") << beside;
      QTest::newRow(qPrintable(QString("%1: cut short").arg(way)))
          << whole.left(whole.size() - 3) << beside;
      QTest::newRow(qPrintable(QString("%1: hostile count").arg(way))) << hostile << beside;
    }
  }
  void anObjectFileThatDoesNotReadKeepsTheWork() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, beside);
    EditorFixture f(withObjectVersions());
    const QString sprites = writePair(f, "Tibia", false);
    const QString broken = writeBytes(f, "Tibia.dat", bytes);
    if (beside) {
      f.main->openFromCommandLine(sprites);
    } else {
      // Objects already open stay when another file does not read.
      QVERIFY(QFile::rename(broken, f.path("Hidden.dat")));
      f.main->openFromCommandLine(sprites);
      QVERIFY(writeObjects(f.path("good.dat")));
      f.chooser.openAnswers.push_back({{f.path("good.dat")}});
      objectsOf(f).OpenObjects1->trigger();
      QVERIFY(f.core.objects);
      QVERIFY(QFile::rename(f.path("Hidden.dat"), broken));
      f.chooser.openAnswers.push_back({{broken}});
      objectsOf(f).OpenObjects1->trigger();
    }
    QVERIFY(settles([&] { return !f.host.messages.empty(); }));
    QCOMPARE(f.host.messages.size(), std::size_t{1});
    const tess::testing::ShownMessage& box = f.host.messages.front();
    QCOMPARE(box.text,
             std::string("Cannot open the object file Tibia.dat. The sprite file stays open as "
                         "it is."));
    QCOMPARE(box.caption, std::string("Objects"));
    QVERIFY(!box.details.empty());
    const QString why = "Cannot open Tibia.dat: " + QString::fromStdString(box.details);
    QVERIFY2(statusOf(f).contains(why), qPrintable(statusOf(f).join(" | ")));
    QVERIFY(f.core.spriteFile.loaded);
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{kSprites});
    QCOMPARE(f.core.currentFileName, sprites.toStdString());
    if (beside) {
      QVERIFY(!f.core.objects);
      QCOMPARE(titleOf(f), "Tessaline (10.98) - file: " + sprites);
    } else {
      QCOMPARE(f.core.objects->fileName(), std::string("good.dat"));
      QCOMPARE(titleOf(f), "Tessaline (10.98) - file: " + sprites + " + good.dat");
    }
  }

  // Close objects lets them go; New does too, a save keeps them, and an open that fails leaves
  // everything as it was.
  void closingNewSavingAndAFailedOpen() {
    EditorFixture f(withObjectVersions());
    QVERIFY(!objectsOf(f).CloseObjects1->isEnabled());
    const QString sprites = writePair(f, "Tibia");
    f.main->openFromCommandLine(sprites);
    QVERIFY(f.core.objects);
    QSignalSpy changed(f.main.get(), &tess::TfrmMain::objectsChanged);
    objectsOf(f).CloseObjects1->trigger();
    QVERIFY(!f.core.objects);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(statusOf(f), QStringList{"Closed Tibia.dat"});
    QCOMPARE(titleOf(f), "Tessaline (10.98) - file: " + sprites);
    QVERIFY(!objectsOf(f).CloseObjects1->isEnabled());
    QVERIFY(!objectsOf(f).SelectUnused1->isEnabled());

    // With objects open a save writes them too; a version the catalog gives no object layout
    // cannot hold them, so nothing is written and the work stays as it was.
    f.main->openFromCommandLine(sprites);
    QVERIFY(f.core.objects);
    f.main->Save1Click();
    const QString saved = f.path("Copy.spr");
    f.main->dialog->edtSpr->setText(saved);
    f.main->dialog->cmbVersion->setCurrentIndex(0);
    f.host.clearMessages();
    QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
    QCOMPARE(f.core.currentFileName, sprites.toStdString());
    QVERIFY(f.core.objects);
    QCOMPARE(f.host.lastText(), std::string("Cannot save Sprite File!"));
    QVERIFY(f.main->statusLine().lines().value(0).contains(
        "Tibia.dat cannot be saved as 7.6: version 7.6 gives no object file layout"));
    QVERIFY(!QFile::exists(saved));
    QVERIFY(!QFile::exists(f.path("Copy.dat")));
    QCOMPARE(titleOf(f), "Tessaline (10.98) - file: " + sprites + " + Tibia.dat");

    // A file that does not load changes nothing.
    const QString broken = writeBytes(f, "Broken.spr", QByteArray("\x03\xD6\xBB\x57\xFF", 5));
    f.main->openFromCommandLine(broken);
    QVERIFY(f.core.objects);
    QCOMPARE(f.core.currentFileName, sprites.toStdString());

    f.newFile(1);
    QVERIFY(!f.core.objects);
    QVERIFY(!objectsOf(f).CloseObjects1->isEnabled());
  }

  // The status bar and the preview name the objects that draw the current sprite, each a link
  // that asks for its object; nothing about objects shows while none are open.
  void usedByFollowsTheCurrentSprite() {
    EditorFixture f(withObjectVersions());
    f.main->openFromCommandLine(writePair(f, "Tibia", false));
    f.main->Preview1Click();
    QVERIFY(f.main->previewDialog);
    QLabel& previewLabel = *f.main->previewDialog->lblUsedBy;
    clickRow(f, 1);
    QCOMPARE(f.main->statusLine().usedByShown(), QString());
    QVERIFY(previewLabel.isHidden());

    QVERIFY(writeObjects(f.path("Tibia.dat")));
    f.chooser.openAnswers.push_back({{f.path("Tibia.dat")}});
    objectsOf(f).OpenObjects1->trigger();
    const struct {
      int row;
      std::uint32_t sprite;
      const char* text;
    } cases[] = {
        {1, 2, "Sprite 2: item 101 (frame 1), item 102"},
        {0, 1, "Sprite 1: item 100"},
        {21, 22, "Sprite 22: outfit 1 (south, idle)"},
        {5, 6, "Sprite 6: no object draws it"},
    };
    for (const auto& c : cases) {
      clickRow(f, c.row);
      QCOMPARE(f.main->statusLine().usedByShown(), QString(c.text));
      QCOMPARE(f.main->statusLine().usedByShown().toStdString(), usedBy(f, c.sprite));
      QVERIFY(!previewLabel.isHidden());
      QCOMPARE(tess::plainTextOf(previewLabel.text()), QString(c.text));
    }

    QSignalSpy requested(f.main.get(), &tess::TfrmMain::objectRequested);
    clickRow(f, 1);
    activateFirstLink(previewLabel);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).toInt(), static_cast<int>(TObjectCategory::Item));
    QCOMPARE(requested.at(0).at(1).toUInt(), 101u);
    clickRow(f, 21);
    activateFirstLink(f.main->statusLine().usedByLabel());
    QCOMPARE(requested.count(), 2);
    QCOMPARE(requested.at(1).at(0).toInt(), static_cast<int>(TObjectCategory::Outfit));
    QCOMPARE(requested.at(1).at(1).toUInt(), 1u);

    objectsOf(f).CloseObjects1->trigger();
    QCOMPARE(f.main->statusLine().usedByShown(), QString());
    QVERIFY(previewLabel.isHidden());
    // What the last command said stays on its own line beside it.
    QCOMPARE(statusOf(f), QStringList{"Closed Tibia.dat"});
  }

  // The list's menu names the objects that draw the row's sprite, each asking for its object.
  void theRowMenuNamesTheObjects() {
    EditorFixture f(withObjectVersions());
    f.main->openFromCommandLine(writePair(f, "Tibia"));
    QVERIFY(f.core.objects);
    QSignalSpy requested(f.main.get(), &tess::TfrmMain::objectRequested);
    TObjectCommands& commands = objectsOf(f);

    QMenu& menu = rowMenu(f, 1);
    QVERIFY(menu.actions().contains(commands.UsedBy1->menuAction()));
    QVERIFY(!menu.actions().contains(commands.NoObjectDraws1));
    QStringList names;
    for (const QAction* entry : commands.UsedBy1->actions()) names << entry->text();
    QCOMPARE(names, QStringList({"item 101 (frame 1)", "item 102"}));
    commands.UsedBy1->actions().at(1)->trigger();
    menu.close();
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(1).toUInt(), 102u);

    QMenu& unused = rowMenu(f, 5);
    QVERIFY(unused.actions().contains(commands.NoObjectDraws1));
    QVERIFY(!commands.NoObjectDraws1->isEnabled());
    QVERIFY(!unused.actions().contains(commands.UsedBy1->menuAction()));
    unused.close();

    commands.CloseObjects1->trigger();
    QMenu& plain = rowMenu(f, 1);
    QCOMPARE(plain.actions().size(), 5);
    plain.close();
  }

  // Select unused sprites takes the sprites that show something and that no object draws.
  void selectUnusedTakesWhatNoObjectDraws() {
    EditorFixture f(withObjectVersions());
    f.main->openFromCommandLine(writePair(f, "Tibia", false));
    QAction& select = *objectsOf(f).SelectUnused1;
    QVERIFY(f.main->Edit1->actions().contains(&select));
    QVERIFY(!select.isEnabled());
    objectsOf(f).SelectUnused1Click();
    QCOMPARE(f.host.messages.size(), std::size_t{1});
    QVERIFY(f.host.lastText().find("No object file is open") == 0);

    QVERIFY(writeObjects(f.path("Tibia.dat")));
    f.chooser.openAnswers.push_back({{f.path("Tibia.dat")}});
    objectsOf(f).OpenObjects1->trigger();
    QVERIFY(select.isEnabled());
    select.trigger();
    // Drawn: 1-4 and 20-23; empty: every fifth.
    std::vector<int> wanted;
    const std::set<int> drawn = {1, 2, 3, 4, 20, 21, 22, 23};
    for (int id = 1; id <= kSprites; ++id) {
      if (id % 5 != 0 && drawn.count(id) == 0) wanted.push_back(id - 1);
    }
    QCOMPARE(f.main->getSelectedItems(), wanted);
    QCOMPARE(statusOf(f), QStringList{"Selected 25 unused sprites"});
  }

  // Replace and Clear do what they always do, and say how many objects the change reaches.
  void replaceAndClearNameTheObjectsTheyReach() {
    EditorFixture f(withObjectVersions());
    f.main->openFromCommandLine(writePair(f, "Tibia"));
    QVERIFY(f.core.objects);
    const QString png = writePng(f, "new.png");

    const struct {
      std::vector<int> rows;
      QStringList replaced;
      QStringList cleared;
    } cases[] = {
        {{1},
         {"Replaced the images of 1 sprite", "Drawn by 2 objects"},
         {"Cleared 1 sprite", "Drawn by 2 objects"}},
        {{0, 1, 5},
         {"Replaced the images of 3 sprites", "2 of them drawn by 3 objects"},
         {"Cleared 3 sprites", "2 of them drawn by 3 objects"}},
        {{5, 6}, {"Replaced the images of 2 sprites"}, {"Cleared 2 sprites"}},
    };
    for (const auto& c : cases) {
      selectRows(f, c.rows);
      QStringList files;
      for (std::size_t i = 0; i < c.rows.size(); ++i) files << png;
      f.chooser.openAnswers.push_back({files});
      f.main->Replace1->trigger();
      QCOMPARE(statusOf(f), c.replaced);
      f.main->Clear1->trigger();
      QCOMPARE(statusOf(f), c.cleared);
    }
    // The right-click forms say it too.
    QTest::mousePress(
        f.main->SpriteListBox->viewport(), Qt::RightButton, {},
        f.main->SpriteListBox->visualRect(f.main->spriteListModel->index(21)).center());
    f.chooser.openAnswers.push_back({{png}});
    f.main->Substituir1->trigger();
    QCOMPARE(statusOf(f), QStringList({"Replaced the image of sprite 22", "Drawn by 1 object"}));
    // The object file itself is never written.
    QVERIFY(!f.core.objects->file().changed(0));
  }

  // Sprites appended and taken back while objects are open: "used by" answers for each ID, the
  // one an object names beyond the file's end included.
  void anAddUndoneAndRedoneKeepsUsedByRight() {
    EditorFixture f(withObjectVersions());
    f.main->openFromCommandLine(writePair(f, "Tibia"));
    QVERIFY(f.core.objects);
    f.main->Preview1Click();
    QLabel& previewLabel = *f.main->previewDialog->lblUsedBy;
    f.chooser.openAnswers.push_back({{writePng(f, "a.png"), writePng(f, "b.png")}});
    f.main->Add2Click();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{kSprites + 2});
    clickRow(f, 40);
    QCOMPARE(f.main->statusLine().usedByShown(), QString("Sprite 41: item 103"));
    clickRow(f, 41);
    QCOMPARE(f.main->statusLine().usedByShown(), QString("Sprite 42: no object draws it"));
    QCOMPARE(tess::plainTextOf(previewLabel.text()), QString("Sprite 42: no object draws it"));

    f.main->Undo1->trigger();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{kSprites});
    const QModelIndex current = f.main->SpriteListBox->currentIndex();
    const QString shown =
        current.isValid()
            ? QString::fromStdString(usedBy(f, static_cast<std::uint32_t>(current.row() + 1)))
            : QString();
    QCOMPARE(f.main->statusLine().usedByShown(), shown);
    QCOMPARE(tess::plainTextOf(previewLabel.text()), shown);

    f.main->Redo1->trigger();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{kSprites + 2});
    clickRow(f, 40);
    QCOMPARE(f.main->statusLine().usedByShown(), QString("Sprite 41: item 103"));
    QCOMPARE(tess::plainTextOf(previewLabel.text()), QString("Sprite 41: item 103"));
    QVERIFY(!f.core.objects->file().changed(3));
  }

  // A real client's object file beside a sprite file of ours.
  void aRealClientsObjectFile() {
    const QString real = QString::fromStdString(tess::testing::testDataFile("1098-Tibia.dat"));
    if (!QFile::exists(real)) QSKIP("no 10.98 object file in the test data");
    EditorFixture::Options options;
    options.versions = {{"10.98", 0x57BBD603u, true, false,
                         "DATSignature=42A3\nDATFamily=10.00-10.98\nDATExtended=1\n"
                         "DATFrameDurations=1\nDATFrameGroups=1\n"}};
    EditorFixture f(options);
    const QString sprites = writePair(f, "Tibia", false);
    QVERIFY(QFile::copy(real, f.path("Tibia.dat")));
    f.main->openFromCommandLine(sprites);
    QVERIFY(f.core.objects);
    QCOMPARE(titleOf(f), "Tessaline (10.98) - file: " + sprites + " + Tibia.dat");
    QVERIFY(settles([&] {
      return statusOf(f).contains(
          QString::fromStdString("Opened Tibia.dat as " + k1098Layout +
                                 ": 23,626 items, 903 outfits, 175 effects and 54 missiles"));
    }));
    clickRow(f, 2);
    QVERIFY(f.main->statusLine().usedByShown().startsWith("Sprite 3: "));
    QCOMPARE(f.main->statusLine().usedByShown().toStdString(), usedBy(f, 3));
  }
};

TESS_UI_TEST_MAIN(ObjectsOpenTest)
#include "test_objects_open.moc"
