// The recovery journal as the history moves back to the file's state and away again: what a
// journal holds then must replay onto the file it names, and nothing is kept for work that is
// back where the file was.

#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "RandomEditing.h"
#include "UiTestSupport.h"
#include "core/editorCore.h"
#include "recovery/journalFolder.h"
#include "recovery/journalReplay.h"
#include "recovery/stepSprites.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/WorkJournal.h"

namespace {

using tess::testing::editingVersion;

constexpr std::int32_t kBaseCount = 10;

std::vector<std::unique_ptr<tess::TSprite>> oneNewSprite(std::uint64_t seed) {
  tess::testing::TDraws draws(seed);
  std::vector<std::unique_ptr<tess::TSprite>> sprites;
  sprites.push_back(tess::spriteWithImage(tess::testing::randomImage(draws)));
  return sprites;
}

// The editor's history and journal on a small file of their own.
struct Editing {
  explicit Editing(const QTemporaryDir& dir)
      : base(dir.filePath("base.spr").toStdString()),
        folder(dir.filePath("journals").toStdString()),
        core(host),
        journal(core, history, folder) {
    tess::TSpriteFile file(host);
    tess::testing::fillBaseSprites(file, kBaseCount, 3);
    const tess::TVersionInfo version = editingVersion();
    if (!file.save(base, version.spriteSignature, layoutOf(version)))
      throw std::runtime_error(base);
    history.follow(core.spriteFile);
    if (!core.openFile(base, version)) throw std::runtime_error(base);
  }

  void add(std::uint64_t seed) {
    history.push(std::make_unique<tess::TAppendSpritesCommand>(core.document, oneNewSprite(seed),
                                                               tess::TSelectionChange()));
  }

  // The file with the journal's steps replayed onto it.
  std::unique_ptr<tess::TSpriteFile> recovered(std::size_t& steps) {
    auto file = std::make_unique<tess::TSpriteFile>(host);
    if (!file->load(base, layoutOf(editingVersion()))) return nullptr;
    tess::TSpriteDocument document(*file);
    tess::recovery::TDocumentReplay replay(document);
    const tess::recovery::TReplayResult result = tess::recovery::playJournal(
        journal.path(), [&](const tess::recovery::TJournalStep& step, std::string& why) {
          return replay.apply(step, why);
        });
    steps = result.steps;
    if (!result.read.complete()) return nullptr;
    return file;
  }

  std::vector<std::string> journals() const {
    std::vector<std::string> found;
    for (const std::string& name : tess::testing::TempDir::entriesOf(folder)) {
      if (name.ends_with(tess::recovery::kJournalSuffix)) found.push_back(name);
    }
    return found;
  }

  std::string base;
  std::string folder;
  tess::testing::FakeHost host;
  tess::TEditorCore core;
  tess::TEditHistory history;
  tess::TWorkJournal journal;
};

}  // namespace

class WorkJournalTest : public QObject {
  Q_OBJECT

 private slots:
  // Undone back to the file, the work is gone from the journal; the undo that got there is not
  // the first step of another journal, which would take the file's own last sprite out.
  void undoingBackToTheFileKeepsNoJournal() {
    QTemporaryDir dir;
    Editing editing(dir);
    editing.add(1);
    QVERIFY(editing.journal.flush());
    QCOMPARE(editing.journals().size(), std::size_t{1});

    editing.history.undo();
    QVERIFY(editing.history.isClean());
    QCOMPARE(editing.journal.path(), std::string());
    QVERIFY(!editing.journal.flush());
    QVERIFY(editing.journals().empty());
  }

  // Redone away from the file again, the journal starts over with the step redone, and its
  // replay gives the file with that step done, whatever the history did before.
  void redoingAwayFromTheFileStartsOverWithTheStep() {
    QTemporaryDir dir;
    Editing editing(dir);
    editing.add(1);
    editing.add(2);
    editing.history.undo();
    editing.history.undo();
    editing.history.redo();
    QVERIFY(editing.journal.flush());
    QCOMPARE(editing.journals().size(), std::size_t{1});

    std::size_t steps = 0;
    const auto file = editing.recovered(steps);
    QVERIFY(file);
    QCOMPARE(file->Sprites.size(), std::size_t{kBaseCount + 1});
    QCOMPARE(steps, std::size_t{1});
    const auto& sprites = editing.core.spriteFile.Sprites;
    QCOMPARE(sprites.size(), std::size_t{kBaseCount + 1});
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      QCOMPARE(file->Sprites[i]->isDUmmy, sprites[i]->isDUmmy);
      const auto mine = file->Sprites[i]->image();
      const auto theirs = sprites[i]->image();
      QCOMPARE(bool(mine), bool(theirs));
      if (mine) {
        QVERIFY(std::equal(mine->FBits(), mine->FBits() + mine->pixelCount(), theirs->FBits()));
      }
    }
  }
};

TESS_UI_TEST_MAIN(WorkJournalTest)
#include "test_work_journal.moc"
