// The recovery journal through the real main window: when it is kept and when it goes, the
// question at start and its three answers, a file that changed meanwhile, and a journal that
// cannot be written.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "bitmap/TBitmap32.h"
#include "image/PNG.h"
#include "sprite/TSpriteFile.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/WorkJournal.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmFileDialog.h"

using tess::TColor32;
using tess::testing::EditorFixture;

namespace {

const QString kQuestion = QStringLiteral(
    R"(^Unsaved work from \d{4}-\d\d-\d\d \d\d:\d\d on (.+) was found: (\d+) steps?, the last )"
    R"((.+)\. Recover it\?$)");
constexpr std::size_t kRecover = 0;
constexpr std::size_t kDiscard = 1;
constexpr std::size_t kLater = 2;

struct SpriteState {
  bool empty = true;
  std::vector<TColor32> pixels;
  bool operator==(const SpriteState&) const = default;
};

std::vector<SpriteState> spritesOf(const EditorFixture& f) {
  std::vector<SpriteState> state;
  for (const auto& sprite : f.core.spriteFile.Sprites) {
    SpriteState s{sprite->isDUmmy, {}};
    if (const auto image = sprite->image()) {
      s.pixels.assign(image->FBits(), image->FBits() + image->pixelCount());
    }
    state.push_back(std::move(s));
  }
  return state;
}

QStringList journalsIn(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.journal")}, QDir::Files);
}

// Journals kept aside: offered no more, but still there to get at.
QStringList keptIn(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.journal.kept")}, QDir::Files);
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void selectRows(EditorFixture& f, std::initializer_list<int> rows) {
  QItemSelection selection;
  for (int row : rows) {
    const QModelIndex index = f.main->spriteListModel->index(row);
    selection.select(index, index);
  }
  f.main->SpriteListBox->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QString writePicture(const EditorFixture& f, const QString& name, TColor32 colour) {
  tess::TBitmap32 picture;
  picture.SetSizeAndFill(32, 32, colour);
  picture.FBits()[0] = 0x00FFFFFFu;
  const QString path = f.path(name);
  tess::savePngFile(picture, path.toStdString());
  return path;
}

void key(EditorFixture& f, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
  f.main->SpriteListBox->setFocus();
  QTest::keyClick(f.main->SpriteListBox, k, modifiers);
}

// Work of every kind, with an undo and a redo among it and an undone step left at the end:
// Clone, Clear, Add, Replace.
void doWork(EditorFixture& f) {
  selectRows(f, {0, 2});
  key(f, Qt::Key_C);  // Clone
  selectRows(f, {1, 3});
  key(f, Qt::Key_D);  // Clear
  f.chooser.openAnswers.push_back(
      {{writePicture(f, "a.png", 0xFF112233u), writePicture(f, "b.png", 0xFF445566u)}});
  f.main->Add2Click();
  key(f, Qt::Key_Z);  // undo the Add
  key(f, Qt::Key_Y);  // and redo it
  selectRows(f, {5});
  f.chooser.openAnswers.push_back({{writePicture(f, "c.png", 0xFF778899u)}});
  f.main->Replace1Click();
  selectRows(f, {6});
  key(f, Qt::Key_D);
  key(f, Qt::Key_Z);  // the last Clear stays undone, and can be redone after recovery
}

// Saves as `path` through the save window, in the first version.
void saveThroughWindow(EditorFixture& f, const QString& path) {
  f.main->Save1Click();
  f.main->dialog->edtSpr->setText(path);
  f.main->dialog->cmbVersion->setCurrentIndex(0);
  QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
}

// The editor ends without saving, as in a crash: its journal stays, and no live editor owns it.
struct LeftWork {
  std::vector<SpriteState> sprites;
  QByteArray saved;  // the work saved as it was
  QString journal;
};

LeftWork leaveWorkBehind(EditorFixture& f) {
  LeftWork left;
  doWork(f);
  left.sprites = spritesOf(f);
  const QString expected = f.path("expected.spr");
  // Saved by the file alone, so that the window's work stays unsaved.
  if (!f.core.spriteFile.save(expected.toStdString(), f.core.currentVersion->spriteSignature,
                              tess::layoutOf(*f.core.currentVersion))) {
    return left;
  }
  left.saved = fileBytes(expected);
  QFile::remove(expected);
  if (!f.main->journal().flush()) return left;
  left.journal = QString::fromStdString(f.main->journal().path());
  f.main.reset();
  return left;
}

}  // namespace

class RecoveryTest : public QObject {
  Q_OBJECT

 private slots:
  // A journal from the first change on; it goes when the work is back at the saved state, when
  // it is saved, and when another file replaces it. Nothing is written while nothing changed.
  void theJournalFollowsTheUnsavedWork() {
    EditorFixture f;
    const QString folder = f.recoveryDir();
    QVERIFY(f.openTestFile(10));
    QVERIFY(journalsIn(folder).isEmpty());

    selectRows(f, {0});
    key(f, Qt::Key_C);
    QVERIFY(f.main->journal().flush());
    QCOMPARE(journalsIn(folder).size(), 1);
    QVERIFY(QFileInfo::exists(QString::fromStdString(f.main->journal().path()) + ".lock"));

    key(f, Qt::Key_Z);  // back at the saved state
    QVERIFY(f.main->journal().path().empty());
    QVERIFY(journalsIn(folder).isEmpty());
    key(f, Qt::Key_Y);
    QVERIFY(f.main->journal().flush());
    QCOMPARE(journalsIn(folder).size(), 1);

    // A save that fails keeps the work, and so the journal: here the name is a folder's.
    QVERIFY(QDir(f.dir()).mkdir("folder.spr"));
    saveThroughWindow(f, f.path("folder.spr"));
    QCOMPARE(f.host.lastText(), std::string("Cannot save Sprite File!"));
    f.host.clearMessages();
    QVERIFY(f.core.unsavedChanges);
    QCOMPARE(journalsIn(folder).size(), 1);

    saveThroughWindow(f, f.path("saved.spr"));
    QVERIFY(!f.core.unsavedChanges);
    QVERIFY(f.main->journal().path().empty());
    QVERIFY(journalsIn(folder).isEmpty());
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());  // no lock left either

    // Undoing past the save is work again, on the saved file now.
    key(f, Qt::Key_Z);
    QVERIFY(f.main->journal().flush());
    QCOMPARE(journalsIn(folder).size(), 1);

    // Another file in its place: the user was asked, and said to throw the work away.
    QVERIFY(f.openTestFile(4, 0, "other.spr"));
    QVERIFY(journalsIn(folder).isEmpty());
    f.newFile();
    QVERIFY(journalsIn(folder).isEmpty());
    QVERIFY(f.host.messages.empty());
  }

  // "Yes" to the question on closing throws the work away, journal and all; "No" saves first
  // and keeps it until the save is done.
  void closingWithoutSavingDiscardsTheJournal() {
    EditorFixture f;
    const QString folder = f.recoveryDir();
    QVERIFY(f.openTestFile(10));
    selectRows(f, {1});
    key(f, Qt::Key_D);
    QVERIFY(f.main->journal().flush());

    f.host.answers = {false};
    f.main->close();
    QVERIFY(f.main->isVisible());
    QCOMPARE(journalsIn(folder).size(), 1);
    if (f.main->dialog) f.main->dialog->close();

    f.host.answers = {true};
    f.main->close();
    QCOMPARE(f.host.terminations, 1);
    QVERIFY(journalsIn(folder).isEmpty());
  }

  // The crash case: the editor is gone and its work with it. The next start asks, and Recover
  // opens the file and replays the work into the history, so that it can be undone step by
  // step; saved, it gives the very bytes the work would have given.
  void recoverReplaysTheWorkIntoTheHistory() {
    EditorFixture first;
    QVERIFY(first.openTestFile(10));
    const QString base = first.path("test.spr");
    const QByteArray baseBytes = fileBytes(base);
    const LeftWork left = leaveWorkBehind(first);
    QVERIFY(!left.saved.isEmpty());
    QVERIFY(QFileInfo::exists(left.journal));

    EditorFixture::Options options;
    options.stateDir = first.path("state");
    EditorFixture next(options);
    next.host.choices = {kRecover};
    next.main->offerRecovery();
    QCOMPARE(next.host.messages.size(), std::size_t{1});
    const QRegularExpressionMatch question =
        QRegularExpression(kQuestion).match(QString::fromStdString(next.host.messages[0].text));
    QVERIFY2(question.hasMatch(), next.host.messages[0].text.c_str());
    QCOMPARE(question.captured(1), base);
    // Clone, Clear, Add, Undo, Redo, Replace, Clear, Undo.
    QCOMPARE(question.captured(2), QStringLiteral("8"));
    QCOMPARE(question.captured(3), QStringLiteral("Undo"));

    QVERIFY(spritesOf(next) == left.sprites);
    QCOMPARE(next.main->spriteListModel->rowCount(), static_cast<int>(left.sprites.size()));
    QVERIFY(next.main->windowTitle().endsWith(" - Not saved! - file: " + base));
    QVERIFY(next.core.unsavedChanges);
    // The old journal is gone, since all of it came back; the recovered work is in a journal of
    // this editor's.
    QVERIFY(next.main->journal().flush());
    QCOMPARE(
        journalsIn(next.recoveryDir()),
        QStringList{QFileInfo(QString::fromStdString(next.main->journal().path())).fileName()});
    QVERIFY(keptIn(next.recoveryDir()).isEmpty());

    // Redo brings back the Clear that was undone; then every step undoes to the file itself.
    QVERIFY(next.main->Redo1->isEnabled());
    QCOMPARE(next.main->Redo1->text(), QStringLiteral("Redo Clear 1 sprite"));
    key(next, Qt::Key_Y);
    key(next, Qt::Key_Z);
    QVERIFY(spritesOf(next) == left.sprites);
    int undone = 0;
    while (next.main->Undo1->isEnabled()) {
      key(next, Qt::Key_Z);
      ++undone;
    }
    QCOMPARE(undone, 4);  // Clone, Clear, Add, Replace
    QVERIFY(!next.core.unsavedChanges);
    while (next.main->Redo1->isEnabled()) key(next, Qt::Key_Y);
    key(next, Qt::Key_Z);

    saveThroughWindow(next, next.path("recovered.spr"));
    QCOMPARE(fileBytes(next.path("recovered.spr")), left.saved);
    QCOMPARE(fileBytes(base), baseBytes);  // the file the work was done on is untouched
    QVERIFY(journalsIn(next.recoveryDir()).isEmpty());
  }

  // Later leaves the journal for the next start; Discard asks, and deletes it only on Yes; after
  // that nothing is asked.
  void laterKeepsTheJournalAndDiscardDeletesIt() {
    EditorFixture first;
    QVERIFY(first.openTestFile(10));
    const LeftWork left = leaveWorkBehind(first);
    QVERIFY(QFileInfo::exists(left.journal));

    EditorFixture::Options options;
    options.stateDir = first.path("state");
    EditorFixture next(options);
    next.host.choices = {kLater};
    next.main->offerRecovery();
    QCOMPARE(next.host.messages.size(), std::size_t{1});
    // Still there, and no editor's: the next start offers it again.
    QCOMPARE(journalsIn(next.recoveryDir()).size(), 1);
    QVERIFY(QDir(next.recoveryDir()).entryList({QStringLiteral("*.lock")}).isEmpty());
    QVERIFY(!next.core.spriteFile.loaded);  // nothing was opened
    QVERIFY(!next.core.unsavedChanges);

    // Discard, but No to deleting: nothing is lost.
    next.host.choices = {kDiscard};
    next.host.answers = {false};
    next.main->offerRecovery();
    QCOMPARE(next.host.messages.size(), std::size_t{3});
    const std::string& asked = next.host.messages[2].text;
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^Delete the unsaved work of \d{4}-\d\d-\d\d )"
                                               R"(\d\d:\d\d on .+test\.spr\? It cannot be )"
                                               R"(recovered afterwards\.$)"))
                 .match(QString::fromStdString(asked))
                 .hasMatch(),
             asked.c_str());
    QCOMPARE(journalsIn(next.recoveryDir()).size(), 1);

    next.host.choices = {kDiscard};
    next.host.answers = {true};
    next.main->offerRecovery();
    QCOMPARE(next.host.messages.size(), std::size_t{5});
    QVERIFY(QDir(next.recoveryDir()).entryList(QDir::Files).isEmpty());
    QVERIFY2(next.main->statusLine().lines().front().startsWith("Deleted the unsaved work of "),
             qPrintable(next.main->statusLine().lines().front()));

    next.main->offerRecovery();
    QCOMPARE(next.host.messages.size(), std::size_t{5});
  }

  // Two editors started after one crash: the first to offer the work claims it, and the other
  // never offers it, whatever the first answers.
  void twoEditorsNeverOfferTheSameWork() {
    EditorFixture first;
    QVERIFY(first.openTestFile(10));
    const LeftWork left = leaveWorkBehind(first);

    EditorFixture::Options options;
    options.stateDir = first.path("state");
    EditorFixture one(options);
    EditorFixture other(options);
    // While the first editor's question is still open, the second starts and looks.
    one.host.onMessage = [&](const tess::testing::ShownMessage&) {
      one.host.onMessage = nullptr;
      other.main->offerRecovery();
    };
    one.host.choices = {kRecover};
    one.main->offerRecovery();
    QVERIFY(other.host.messages.empty());
    QCOMPARE(one.core.spriteFile.Sprites.size(), left.sprites.size());
    QVERIFY(one.host.messages.size() == 1);  // no box about work that could not be recovered
    other.main->offerRecovery();
    QVERIFY(other.host.messages.empty());
  }

  // The work of an editor that still runs is its own: another editor does not offer it.
  void aRunningEditorsJournalIsNotOffered() {
    EditorFixture first;
    QVERIFY(first.openTestFile(10));
    selectRows(first, {0});
    key(first, Qt::Key_C);
    QVERIFY(first.main->journal().flush());

    EditorFixture::Options options;
    options.stateDir = first.path("state");
    EditorFixture next(options);
    next.main->offerRecovery();
    QVERIFY(next.host.messages.empty());
  }

  // A file changed since the work was done is never replayed onto: the editor says so and
  // offers the sprites the work added in a new file. No leaves the journal for later.
  void aChangedFileIsNotReplayedOnto() {
    EditorFixture first;
    QVERIFY(first.openTestFile(10));
    const QString base = first.path("test.spr");
    const LeftWork left = leaveWorkBehind(first);
    // Someone else saved the file meanwhile, with one sprite more.
    QVERIFY(
        tess::testing::writeSprFile(base, tess::testing::makeTestSprites(11), 0x439D5A33u, false));
    const QByteArray changed = fileBytes(base);

    EditorFixture::Options options;
    options.stateDir = first.path("state");
    EditorFixture next(options);
    next.host.choices = {kRecover};
    next.host.answers = {false};
    next.main->offerRecovery();
    QCOMPARE(next.host.messages.size(), std::size_t{2});
    const std::string& said = next.host.messages[1].text;
    QVERIFY2(said.find(base.toStdString() + " has changed since the unsaved work was done") == 0,
             said.c_str());
    QVERIFY(said.find("Recover the sprites the work added into a new file?") != std::string::npos);
    QVERIFY(!next.core.spriteFile.loaded);
    QCOMPARE(journalsIn(next.recoveryDir()).size(), 1);

    next.host.clearMessages();
    next.host.choices = {kRecover};
    next.host.answers = {true};
    next.main->offerRecovery();
    // A new file with the two added pictures and the replacing one, unsaved.
    QVERIFY(next.core.spriteFile.loaded);
    QVERIFY(next.core.currentFileName.empty());
    const std::vector<SpriteState> recovered = spritesOf(next);
    QCOMPARE(recovered.size(), std::size_t{3});
    for (const SpriteState& sprite : recovered) QVERIFY(!sprite.empty);
    QCOMPARE(recovered[0].pixels[5], 0xFF112233u);
    QCOMPARE(recovered[1].pixels[5], 0xFF445566u);
    QCOMPARE(recovered[2].pixels[5], 0xFF778899u);
    QVERIFY(next.core.unsavedChanges);
    QVERIFY(next.main->windowTitle().contains(" - Not saved!"));
    // The steps were not replayed onto their file: the journal is kept aside, offered no more.
    QVERIFY(next.main->journal().flush());
    QCOMPARE(journalsIn(next.recoveryDir()).size(), 1);  // this editor's own
    QCOMPARE(keptIn(next.recoveryDir()).size(), 1);
    QVERIFY(next.main->statusLine().lines().front().contains("; the journal is kept at "));
    QCOMPARE(fileBytes(base), changed);

    // A file that is gone is said so.
    EditorFixture third;
    QVERIFY(third.openTestFile(10));
    const QString gone = third.path("test.spr");
    const LeftWork more = leaveWorkBehind(third);
    QVERIFY(QFile::remove(gone));
    options.stateDir = third.path("state");
    EditorFixture fourth(options);
    fourth.host.choices = {kRecover};
    fourth.host.answers = {false};
    fourth.main->offerRecovery();
    QCOMPARE(fourth.host.messages.size(), std::size_t{2});
    QVERIFY(fourth.host.messages[1].text.find(gone.toStdString() + " cannot be found") == 0);
    QCOMPARE(journalsIn(fourth.recoveryDir()).size(), 1);
  }

  // Work done on a new file, never saved, comes back as a new file.
  void workOnANewFileComesBack() {
    EditorFixture first;
    first.newFile(1);
    first.chooser.openAnswers.push_back({{writePicture(first, "a.png", 0xFF0000FFu)}});
    first.main->Add2Click();
    const std::vector<SpriteState> made = spritesOf(first);
    QCOMPARE(made.size(), std::size_t{1});
    QVERIFY(first.main->journal().flush());
    first.main.reset();

    EditorFixture::Options options;
    options.stateDir = first.path("state");
    EditorFixture next(options);
    next.host.choices = {kRecover};
    next.main->offerRecovery();
    QVERIFY2(next.host.messages[0].text.find(" on a new file was found: 1 step, the last Add 1 "
                                             "sprite. Recover it?") != std::string::npos,
             next.host.messages[0].text.c_str());
    QVERIFY(spritesOf(next) == made);
    QCOMPARE(QString::fromStdString(next.core.currentVersion->name), QStringLiteral("10.98"));
    QVERIFY(next.main->windowTitle().contains(" - Not saved!"));
  }

  // Damaged journals: one that is no journal at all is not offered; one damaged after some
  // steps gives those steps back and says that the rest could not be.
  void damagedJournalsRecoverUpToTheDamage() {
    EditorFixture first;
    QVERIFY(first.openTestFile(10));
    const LeftWork left = leaveWorkBehind(first);
    QByteArray bytes = fileBytes(left.journal);
    QVERIFY(bytes.size() > 200);
    // A byte in the middle of the records flipped: some steps survive, the rest do not.
    bytes[bytes.size() * 2 / 3] = static_cast<char>(bytes[bytes.size() * 2 / 3] ^ 0x5A);
    {
      QFile out(left.journal);
      QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(bytes);
    }
    {
      QFile junk(first.path("state") + "/tessaline/recovery/junk.journal");
      QVERIFY(junk.open(QIODevice::WriteOnly));
      junk.write(QByteArray(5000, 'x'));
    }

    EditorFixture::Options options;
    options.stateDir = first.path("state");
    EditorFixture next(options);
    next.host.choices = {kRecover};
    next.main->offerRecovery();
    QCOMPARE(next.host.messages.size(), std::size_t{2});  // only the real journal is offered
    const tess::testing::ShownMessage& said = next.host.messages[1];
    QVERIFY2(said.text.find("; the rest of the unsaved work could not be recovered.") !=
                 std::string::npos,
             said.text.c_str());
    QVERIFY(next.core.spriteFile.loaded);
    QVERIFY(next.core.spriteFile.Sprites.size() >= 10);
    // What was not given back stays: kept aside, named in the details, and offered no more.
    const QStringList kept = keptIn(next.recoveryDir());
    QCOMPARE(kept.size(), 1);
    const std::string keptPath = (next.recoveryDir() + "/" + kept[0]).toStdString();
    QVERIFY2(said.details.find("checksum") != std::string::npos, said.details.c_str());
    // The details give the path in the system's own separators.
    std::string details = said.details;
    std::string keptAt = keptPath;
    for (std::string* text : {&details, &keptAt})
      std::replace(text->begin(), text->end(), '\\', '/');
    QVERIFY2(details.find("The journal is kept at " + keptAt + ".") != std::string::npos,
             said.details.c_str());
    QVERIFY(next.main->journal().flush());
    // This editor's own, and the junk, which is no journal and is left alone.
    QCOMPARE(journalsIn(next.recoveryDir()).size(), 2);
    QVERIFY(QFileInfo::exists(next.recoveryDir() + "/junk.journal"));
    EditorFixture later(options);
    later.main->offerRecovery();
    QVERIFY(later.host.messages.empty());
  }

  // A folder the journal cannot be written to: the user is told once, without a modal box, and
  // every edit goes on as always.
  void aJournalThatCannotBeWrittenIsSaidOnceAndStopsNothing() {
    EditorFixture::Options options;
    EditorFixture f(options);
    QVERIFY(f.openTestFile(10));
    // A plain file where the folder should be: no one, not even an administrator, can make it.
    QFile blocker(f.path("blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    options.stateDir = f.path("blocked/state");
    EditorFixture g(options);
    QVERIFY(g.openTestFile(10));
    selectRows(g, {0});
    key(g, Qt::Key_C);
    QTRY_VERIFY_WITH_TIMEOUT(g.main->journalWarning() != nullptr, 5000);
    QVERIFY(g.main->journalWarning()->isVisible());
    QVERIFY(!g.main->journalWarning()->isModal());
    QCOMPARE(g.core.spriteFile.Sprites.size(), std::size_t{11});
    QVERIFY(g.host.messages.empty());  // no modal box

    g.main->journalWarning()->close();
    QTRY_VERIFY(g.main->journalWarning() == nullptr);
    key(g, Qt::Key_D);
    key(g, Qt::Key_Z);
    selectRows(g, {0});
    key(g, Qt::Key_C);
    // The journal's clock, driven by hand: the journal was given up, so nothing more is said.
    g.main->journal().checkNow();
    g.main->journal().checkNow();
    QVERIFY(g.main->journalWarning() == nullptr);
    QVERIFY(!g.main->journal().checking());
    QCOMPARE(g.core.spriteFile.Sprites.size(), std::size_t{12});
  }

  // The question itself, as the real host shows it: three buttons, and Escape is Later.
  void theQuestionHasThreeButtonsAndEscapeIsLater() {
    class RealQuestions : public tess::QtHost {
     public:
      using QtHost::presentChoice;
    } host;
    QStringList seen;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      for (QAbstractButton* button : box->buttons()) seen << button->text();
      QTest::keyClick(box, Qt::Key_Escape);
    });
    const std::size_t answer =
        host.presentChoice("Unsaved work from 2026-12-13 10:00 on x.spr was found. Recover it?",
                           "Recovery", tess::TMsgIcon::Warning, {"Recover", "Discard", "Later"});
    QCOMPARE(answer, kLater);
    seen.sort();
    QCOMPARE(seen, (QStringList{"Discard", "Later", "Recover"}));
  }
};

TESS_UI_TEST_MAIN(RecoveryTest)
#include "test_recovery.moc"
