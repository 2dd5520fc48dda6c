// Undo and redo of the editing commands through the real main window, the bound of the history,
// and what keeps the user's work: the questions before edits are thrown away or another file is
// replaced, and an open that fails.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "bitmap/TBitmap32.h"
#include "core/spriteDocument.h"
#include "image/PNG.h"
#include "sprite/TSpriteFile.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmFileDialog.h"

using tess::PackColor32;
using tess::TBitmap32;
using tess::TColor32;
using tess::TEditHistory;
using tess::TfrmMain;
using tess::TMsgIcon;
using tess::TSprite;
using tess::testing::EditorFixture;

namespace {

const std::string kCloseQuestion = "Are you sure you want close without saving?";
const std::string kReplaceQuestion = "The file already exists. Replace it?";

// Everything an edit may change and an undo must put back.
struct SpriteState {
  bool empty;
  bool hasImage;
  std::vector<TColor32> pixels;
  bool operator==(const SpriteState&) const = default;
};

struct EditorState {
  std::vector<SpriteState> sprites;  // in ID order; IDs are checked to follow the order
  int rows = 0;
  std::vector<int> selected;
  bool unsaved = false;
  QString title;
  bool operator==(const EditorState&) const = default;
};

EditorState stateOf(const EditorFixture& f) {
  EditorState state;
  const auto& sprites = f.core.spriteFile.Sprites;
  for (std::size_t k = 0; k < sprites.size(); ++k) {
    const TSprite& sprite = *sprites[k];
    if (sprite.ID() != static_cast<std::int32_t>(k + 1)) throw std::logic_error("IDs out of order");
    if (f.main->SpritesIndex.at(k) != &sprite) throw std::logic_error("rows out of step");
    SpriteState s{sprite.isDUmmy, sprite.image() != nullptr, {}};
    if (sprite.image()) {
      s.pixels.assign(sprite.image()->FBits(),
                      sprite.image()->FBits() + sprite.image()->pixelCount());
    }
    state.sprites.push_back(std::move(s));
  }
  state.rows = f.main->spriteListModel->rowCount();
  state.selected = f.main->getSelectedItems();
  state.unsaved = f.core.unsavedChanges;
  state.title = f.main->windowTitle();
  return state;
}

void selectRows(EditorFixture& f, std::initializer_list<int> rows) {
  QItemSelection selection;
  for (int row : rows) {
    const QModelIndex index = f.main->spriteListModel->index(row);
    selection.select(index, index);
  }
  f.main->SpriteListBox->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void rightClickRow(EditorFixture& f, int row) {
  QListView& list = *f.main->SpriteListBox;
  const QModelIndex index = f.main->spriteListModel->index(row);
  list.scrollTo(index);
  f.main->SpriteListBoxMouseDown(Qt::RightButton, list.visualRect(index).center());
}

// A 32x32 picture of one colour with a transparent and a half-transparent pixel.
QString writePicture(const EditorFixture& f, const QString& name, TColor32 colour) {
  TBitmap32 picture;
  picture.SetSizeAndFill(32, 32, colour);
  picture.FBits()[0] = 0x00FFFFFFu;
  picture.FBits()[1] = 0x80102030u;
  const QString path = f.path(name);
  tess::savePngFile(picture, path.toStdString());
  return path;
}

// Saves as `path` in the first version through the save window, as the user does.
void saveThroughWindow(EditorFixture& f, const QString& path) {
  f.main->Save1Click();
  f.main->dialog->edtSpr->setText(path);
  f.main->dialog->cmbVersion->setCurrentIndex(0);
  QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
}

// The keys as the user presses them, into the focused list.
void pressUndo(EditorFixture& f) {
  QTest::keyClick(f.main->SpriteListBox, Qt::Key_Z, Qt::ControlModifier);
}
void pressRedo(EditorFixture& f) {
  QTest::keyClick(f.main->SpriteListBox, Qt::Key_Y, Qt::ControlModifier);
}
void pressShiftRedo(EditorFixture& f) {
  QTest::keyClick(f.main->SpriteListBox, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

using Action = std::function<void(EditorFixture&)>;

// A step that only reports the bytes it claims to keep.
class WeightedStep : public tess::TEditCommand {
 public:
  WeightedStep(tess::TSpriteDocument& document, std::size_t bytes, int& undone)
      : TEditCommand(document, QStringLiteral("Weighted"), {}), FBytes(bytes), FUndone(undone) {}
  std::size_t heldBytes() const noexcept override { return FBytes; }
  void release() noexcept override { FBytes = 0; }
  // It changes no sprite.
  tess::recovery::TJournalStep journalStep(bool) const override {
    return tess::recovery::TFlagsStep{};
  }

 protected:
  void undoEdit() override { ++FUndone; }
  void redoEdit() override {}

 private:
  std::size_t FBytes;
  int& FUndone;
};

// A sprite's pixels; none for a sprite without an image.
std::vector<TColor32> pixelsOf(const tess::TSprite* sprite) {
  if (!sprite || !sprite->image()) return {};
  return {sprite->image()->FBits(), sprite->image()->FBits() + sprite->image()->pixelCount()};
}

// A listener that fails as the list would when it cannot take the rows in.
class FailingView {
 public:
  void spritesAppended(std::int32_t, std::int32_t) { throw std::bad_alloc(); }
};

}  // namespace

class UndoTest : public QObject {
  Q_OBJECT

 private slots:
  void eachCommandIsOneStep_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("stepName");
    QTest::newRow("Add") << "Add"
                         << "Add 2 sprites";
    QTest::newRow("Add, context menu") << "Add1"
                                       << "Add 2 sprites";
    QTest::newRow("Replace") << "Replace"
                             << "Replace 3 sprites";
    QTest::newRow("Replace, context menu") << "Substituir"
                                           << "Replace 1 sprite";
    QTest::newRow("Clone") << "Clone"
                           << "Clone 3 sprites";
    QTest::newRow("Clone, context menu") << "Clone2"
                                         << "Clone 1 sprite";
    QTest::newRow("Clear") << "Clear"
                           << "Clear 3 sprites";
    QTest::newRow("Clear, context menu") << "Clear2"
                                         << "Clear 1 sprite";
  }
  // Undo puts back exactly what the command changed: pixels, empty flags, hidden images, the
  // number of sprites and their IDs, the rows, the selection and the title's mark; redo
  // brings the command's result back. Every key for them works.
  void eachCommandIsOneStep() {
    QFETCH(QString, command);
    QFETCH(QString, stepName);
    EditorFixture f;
    QVERIFY(f.openTestFile(10));  // IDs 5 and 10 are empty
    // Sprite 4 becomes a cleared sprite with a hidden image; then the file counts as saved.
    selectRows(f, {3});
    f.main->Clear1Click();
    f.main->history().reset();
    f.main->history().markSaved();
    f.core.setUnsaved(false);
    const QString a = writePicture(f, "a.png", 0xFF112233u);
    const QString b = writePicture(f, "b.png", 0xFF445566u);
    const QString c = writePicture(f, "c.png", 0xFF778899u);

    // What the test selects first, then the command itself: the selection a command starts
    // from is what its undo must give back.
    struct Steps {
      Action prepare;
      Action run;
    };
    const std::map<QString, Steps> actions = {
        {"Add",
         {[](EditorFixture& e) { selectRows(e, {1}); },
          [&](EditorFixture& e) {
            e.chooser.openAnswers.push_back({{a, b}});
            e.main->Add2Click();
          }}},
        {"Add1",
         {[](EditorFixture&) {},
          [&](EditorFixture& e) {
            e.chooser.openAnswers.push_back({{b, a}});
            e.main->Add1Click();
          }}},
        {"Replace",
         {[](EditorFixture& e) {
            selectRows(e, {0, 3, 4});  // an image, a cleared sprite and an empty one
          },
          [&](EditorFixture& e) {
            e.chooser.openAnswers.push_back({{a, b, c}});
            e.main->Replace1Click();
          }}},
        {"Substituir",
         {[](EditorFixture& e) {
            selectRows(e, {8});
            rightClickRow(e, 6);
          },
          [&](EditorFixture& e) {
            e.chooser.openAnswers.push_back({{c}});
            e.main->Substituir1Click();
          }}},
        {"Clone",
         {[](EditorFixture& e) {
            selectRows(e, {0, 3, 4});
          },
          [](EditorFixture& e) {
            QTest::keyClick(e.main->SpriteListBox, Qt::Key_C, Qt::ControlModifier);
          }}},
        {"Clone2",
         {[](EditorFixture& e) {
            selectRows(e, {2});
            rightClickRow(e, 1);
          },
          [](EditorFixture& e) { e.main->Clone2Click(); }}},
        {"Clear",
         {[](EditorFixture& e) {
            selectRows(e, {1, 3, 4});
          },
          [](EditorFixture& e) {
            QTest::keyClick(e.main->SpriteListBox, Qt::Key_D, Qt::ControlModifier);
          }}},
        {"Clear2",
         {[](EditorFixture& e) {
            selectRows(e, {0});
            rightClickRow(e, 7);
          },
          [](EditorFixture& e) { e.main->Clear2Click(); }}},
    };

    f.main->SpriteListBox->setFocus();
    actions.at(command).prepare(f);
    const EditorState before = stateOf(f);
    QVERIFY(!f.main->Undo1->isEnabled());
    actions.at(command).run(f);
    QVERIFY(f.host.messages.empty());
    const EditorState after = stateOf(f);
    // Each of these commands changes sprites; an undo that gives back `before` must undo it.
    QVERIFY(after.sprites != before.sprites);
    QVERIFY(after.unsaved);
    QVERIFY(after.title.contains(QStringLiteral(" - Not saved!")));
    QCOMPARE(f.main->Undo1->text(), QStringLiteral("Undo ") + stepName);
    QVERIFY(f.main->Undo1->isEnabled());
    QVERIFY(!f.main->Redo1->isEnabled());

    pressUndo(f);
    // Everything the command changed comes back, the selection it changed included.
    QVERIFY(stateOf(f) == before);
    QVERIFY(!f.core.unsavedChanges);
    QVERIFY(!f.main->windowTitle().contains(QStringLiteral(" - Not saved!")));
    QVERIFY(!f.main->Undo1->isEnabled());  // one command, one step
    QCOMPARE(f.main->Redo1->text(), QStringLiteral("Redo ") + stepName);

    pressRedo(f);
    QVERIFY(stateOf(f) == after);
    pressUndo(f);
    QCOMPARE(stateOf(f).selected, before.selected);
    pressShiftRedo(f);
    QVERIFY(stateOf(f) == after);
    QVERIFY(f.host.messages.empty());
  }

  // The selection a command changes comes back with undo: Add and Clone select their rows in
  // addition to what was selected.
  void undoRestoresTheSelection() {
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    selectRows(f, {1, 6});
    f.main->Clone1Click();
    QCOMPARE(f.main->getSelectedItems(), (std::vector<int>{1, 6, 10, 11}));
    f.main->Undo1Click();
    QCOMPARE(f.main->getSelectedItems(), (std::vector<int>{1, 6}));
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{10});
    f.main->Redo1Click();
    QCOMPARE(f.main->getSelectedItems(), (std::vector<int>{1, 6, 10, 11}));
    // The copies of IDs 2 and 7 are back as IDs 11 and 12.
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{12});
    QCOMPARE(pixelsOf(f.core.spriteFile.Sprites[10].get()),
             pixelsOf(f.core.spriteFile.Sprites[1].get()));
    QCOMPARE(pixelsOf(f.core.spriteFile.Sprites[11].get()),
             pixelsOf(f.core.spriteFile.Sprites[6].get()));
    QVERIFY(!pixelsOf(f.core.spriteFile.Sprites[11].get()).empty());
  }

  // A Clone copies a sprite exactly, a partly transparent pixel too, with its row painted or not;
  // redo makes the same copies. After a Replace, a Clone copies the new image exactly, and undo
  // gives the first sprite its record back.
  void exactCopiesComeBack() {
    EditorFixture f;
    QVERIFY(f.openTestFile(4));
    TSprite& source = *f.core.spriteFile.Sprites[0];
    source.editImage()->FBits()[5] = 0x80102030u;
    f.main->SpriteListBox->viewport()->grab();
    selectRows(f, {0});
    f.main->Clone1Click();
    const std::vector<TColor32> copied = pixelsOf(f.core.spriteFile.Sprites[4].get());
    QCOMPARE(copied, pixelsOf(&source));
    QCOMPARE(copied[5], TColor32{0x80102030u});
    f.main->Undo1Click();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{4});
    QCOMPARE(f.main->spriteListModel->rowCount(), 4);
    f.main->Redo1Click();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{5});
    const TSprite& again = *f.core.spriteFile.Sprites[4];
    QCOMPARE(again.ID(), 5);
    QCOMPARE(pixelsOf(&again), copied);

    const QString a = writePicture(f, "a.png", 0xFF112233u);
    selectRows(f, {1});
    TSprite& replaced = *f.core.spriteFile.Sprites[1];
    const std::vector<TColor32> old = pixelsOf(&replaced);
    QVERIFY(replaced.record());  // as opened, it still shows its record
    f.chooser.openAnswers.push_back({{a}});
    f.main->Replace1Click();
    QVERIFY(!replaced.record());
    QVERIFY(pixelsOf(&replaced) != old);
    replaced.editImage()->FBits()[7] = 0x80102030u;
    f.main->Clone1Click();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{6});
    QCOMPARE(pixelsOf(f.core.spriteFile.Sprites[5].get()), pixelsOf(&replaced));
    QCOMPARE(f.core.spriteFile.Sprites[5]->image()->FBits()[7], TColor32{0x80102030u});
    f.main->Undo1Click();
    f.main->Undo1Click();
    // The record itself is back, so a save writes it as the file had it.
    QVERIFY(replaced.record());
    QCOMPARE(pixelsOf(&replaced), old);
  }

  // The mark follows the history: back at the state last saved it goes, away from it it comes
  // back, and a save makes the present state the saved one.
  void unsavedMarkFollowsTheHistory() {
    EditorFixture f;
    QVERIFY(f.openTestFile(6));
    const QString clean = f.main->windowTitle();
    // The sprites as opened, and with ID 1 cleared: empty, its image kept hidden.
    const std::vector<SpriteState> opened = stateOf(f).sprites;
    QCOMPARE(opened.size(), std::size_t{6});
    QVERIFY(!opened[0].empty && opened[0].hasImage);
    std::vector<SpriteState> cleared = opened;
    cleared[0].empty = true;
    selectRows(f, {0});
    f.main->Clear1Click();
    QVERIFY(stateOf(f).sprites == cleared);
    // A second Clear gives the hidden image back: the sprites are as opened, yet two steps
    // away from the saved state.
    f.main->Clear1Click();
    QVERIFY(stateOf(f).sprites == opened);
    QVERIFY(f.core.unsavedChanges);
    f.main->Undo1Click();
    QVERIFY(f.core.unsavedChanges);
    QVERIFY(stateOf(f).sprites == cleared);  // the first Clear still stands
    f.main->Undo1Click();
    QVERIFY(!f.core.unsavedChanges);
    QCOMPARE(f.main->windowTitle(), clean);
    QVERIFY(stateOf(f).sprites == opened);
    f.main->Redo1Click();
    QVERIFY(f.core.unsavedChanges);
    QVERIFY(f.main->windowTitle().contains(QStringLiteral(" - Not saved!")));
    QVERIFY(stateOf(f).sprites == cleared);

    // Save through the save window: this state is now the clean one.
    const QString saved = f.path("saved.spr");
    saveThroughWindow(f, saved);
    QVERIFY(!f.core.unsavedChanges);
    f.main->Undo1Click();
    QVERIFY(f.core.unsavedChanges);
    QCOMPARE(f.main->windowTitle(),
             QStringLiteral("Tessaline (7.6) - Not saved! - file: ") + saved);
    QVERIFY(stateOf(f).sprites == opened);
    f.main->Redo1Click();
    QVERIFY(!f.core.unsavedChanges);
    QCOMPARE(f.main->windowTitle(), QStringLiteral("Tessaline (7.6) - file: ") + saved);
    QVERIFY(stateOf(f).sprites == cleared);
  }

  // Once the history has let go of the steps back to the saved state, that state can't be
  // reached again: the file stays marked unsaved however far the user undoes.
  void markStaysOnceTheSavedStateIsLetGo() {
    EditorFixture f;
    QVERIFY(f.openTestFile(6));
    selectRows(f, {0});
    f.main->Clear1Click();
    const QString saved = f.path("saved.spr");
    saveThroughWindow(f, saved);
    QVERIFY(!f.core.unsavedChanges);

    TEditHistory& history = f.main->history();
    int undone = 0;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (int i = 0; i < 110; ++i) {
      history.push(std::make_unique<WeightedStep>(f.core.document, 64 * kMiB, undone));
    }
    QVERIFY(f.core.unsavedChanges);
    QCOMPARE(history.undoableSteps(), 100);
    while (f.main->Undo1->isEnabled()) f.main->Undo1Click();
    QCOMPARE(undone, 100);
    // Ten steps after the save are gone: this is not the saved state, and must not say so.
    QVERIFY(!history.isClean());
    QVERIFY(f.core.unsavedChanges);
    QCOMPARE(f.main->windowTitle(),
             QStringLiteral("Tessaline (7.6) - Not saved! - file: ") + saved);
    QVERIFY(f.core.spriteFile.Sprites[0]->isDUmmy);  // the Clear before the save still stands
  }

  // New and Open start a new history.
  void newAndOpenForgetTheHistory() {
    EditorFixture f;
    QVERIFY(f.openTestFile(6));
    selectRows(f, {0});
    f.main->Clear1Click();
    QVERIFY(f.main->Undo1->isEnabled());
    QVERIFY(f.openTestFile(3, 0, "other.spr"));
    QVERIFY(!f.main->Undo1->isEnabled());
    QVERIFY(!f.main->Redo1->isEnabled());
    f.main->Clone1Click();
    f.newFile();
    QVERIFY(!f.main->Undo1->isEnabled());
    QCOMPARE(f.main->Undo1->text(), QStringLiteral("Undo"));
  }

  // Undo and Redo wait like every other command while a load runs, from the menu and the keys.
  void refusedWhileBusy() {
    EditorFixture f;
    QVERIFY(f.openTestFile(6));
    selectRows(f, {0});
    f.main->Clear1Click();
    f.main->Clear1Click();
    f.main->Undo1Click();
    f.host.clearMessages();
    const EditorState before = stateOf(f);
    f.core.spriteFile.isLoading = true;  // as in the middle of a load
    f.main->Undo1->trigger();
    f.main->Redo1->trigger();
    pressUndo(f);
    pressRedo(f);
    f.core.spriteFile.isLoading = false;
    QCOMPARE(f.host.count("Its loading now"), 4);
    QCOMPARE(f.host.last()->caption, std::string("Status"));
    QCOMPARE(f.host.last()->icon, TMsgIcon::None);
    QVERIFY(stateOf(f) == before);
  }

  // Undo and Redo during a real save are refused, and the save writes the sprites as they were.
  void refusedDuringASave() {
    EditorFixture f;
    QVERIFY(f.openTestFile(300));
    selectRows(f, {0});
    f.main->Clear1Click();
    const bool wasEmpty = f.core.spriteFile.Sprites[0]->isDUmmy;
    int refused = 0;
    struct Listener {
      EditorFixture* f;
      int* refused;
      bool pressed = false;
      void onSprite(std::int32_t id, std::int32_t) {
        if (pressed || id < 100) return;
        pressed = true;
        const int before = f->host.count("Its loading now");
        f->main->Undo1Click();
        f->main->Redo1Click();
        *refused = f->host.count("Its loading now") - before;
      }
    } listener{&f, &refused};
    f.core.spriteFile.onLoadSprite.push_back(tess::TonLoadSprite(&listener, &Listener::onSprite));
    QVERIFY(f.core.saveFile(f.path("out.spr").toStdString(), f.core.versions.at(0)));
    tess::removeListener(f.core.spriteFile.onLoadSprite,
                         tess::TonLoadSprite(&listener, &Listener::onSprite));
    QCOMPARE(refused, 2);
    QCOMPARE(f.core.spriteFile.Sprites[0]->isDUmmy, wasEmpty);
    QVERIFY(f.main->Undo1->isEnabled());
  }

  // The history keeps at least the last 100 steps, and lets the oldest ones go once what its
  // steps keep passes 512 MiB; undo stops where it let go.
  void historyIsBounded() {
    EditorFixture f;
    QVERIFY(f.openTestFile(2));
    TEditHistory& history = f.main->history();
    int undone = 0;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // Light steps: all kept, whatever their number.
    for (int i = 0; i < 150; ++i)
      history.push(std::make_unique<WeightedStep>(f.core.document, kMiB, undone));
    QCOMPARE(history.undoableSteps(), 150);
    QCOMPARE(history.heldBytes(), 150 * kMiB);
    // Heavy ones: the oldest go until 512 MiB, but never the last 100.
    for (int i = 0; i < 150; ++i) {
      history.push(std::make_unique<WeightedStep>(f.core.document, 4 * kMiB, undone));
    }
    // 128 heavy steps make 512 MiB exactly; every light one and the 22 oldest heavy ones went.
    QCOMPARE(history.undoableSteps(), 128);
    QCOMPARE(history.heldBytes(), 128 * 4 * kMiB);
    for (int i = 0; i < 150; ++i) {
      history.push(std::make_unique<WeightedStep>(f.core.document, 64 * kMiB, undone));
    }
    // Far over the bound, the last 100 steps stay, and only what they keep is counted.
    QCOMPARE(history.undoableSteps(), 100);
    QCOMPARE(history.heldBytes(), 100 * 64 * kMiB);
    const int steps = history.undoableSteps();
    for (int i = 0; i < steps + 5; ++i) f.main->Undo1Click();
    QCOMPARE(undone, steps);
    QVERIFY(!f.main->Undo1->isEnabled());
  }

  // Clearing and cloning 100,000 sprites keep no images in the history.
  void bigStepsKeepNoImages() {
    EditorFixture f;
    QVERIFY(f.openTestFile(100000, 1));
    f.main->SpriteListBox->selectAll();
    f.main->Clear1Click();
    // One flag record per sprite, and nothing else.
    const std::size_t flags = 100000 * sizeof(tess::TFlagChange);
    QCOMPARE(f.main->history().heldBytes(), flags);
    f.main->Undo1Click();
    f.main->Clone1Click();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{200000});
    // The Clone keeps one source record per copy; the undone Clear went with the new step.
    const std::size_t sources = 100000 * sizeof(tess::TCloneSpritesCommand::Source);
    QCOMPARE(f.main->history().heldBytes(), sources);
    // Undone, the step keeps the very copies it took back, for a redo without copying again:
    // copies of sprites untouched since the open, which keep their sources' records and hold no
    // image.
    f.main->Undo1Click();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{100000});
    QCOMPARE(f.main->spriteListModel->rowCount(), 100000);
    QCOMPARE(f.main->history().heldBytes(), sources);
    // The next step ends any redo, and with it what the undone step kept.
    selectRows(f, {0});
    f.main->Clear1Click();
    QCOMPARE(f.main->history().heldBytes(), 1 * sizeof(tess::TFlagChange));
  }

  // What an undone Clone keeps to redo fast goes first when the history is over its bound:
  // every step stays undoable, and the redo copies the images again.
  void undoneCloneLetsItsCopiesGoFirst() {
    EditorFixture f;
    QVERIFY(f.openTestFile(40000, 1));
    // Changed sprites, each with an image of its own, which a copy copies.
    for (const auto& sprite : f.core.spriteFile.Sprites) {
      if (!sprite->isDUmmy) QVERIFY(sprite->editImage() != nullptr);
    }
    TEditHistory& history = f.main->history();
    int undone = 0;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (int i = 0; i < 110; ++i)
      history.push(std::make_unique<WeightedStep>(f.core.document, 4 * kMiB, undone));
    const std::size_t weighted = 110 * 4 * kMiB;
    f.main->SpriteListBox->selectAll();
    f.main->Clone1Click();
    const auto cloned = pixelsOf(f.core.spriteFile.Sprites[40000].get());
    f.main->Undo1Click();
    // 32000 copies of 4 KiB and the weighted steps pass 512 MiB: the copies go, the source
    // records stay.
    QCOMPARE(history.heldBytes(), weighted + 40000 * sizeof(tess::TCloneSpritesCommand::Source));
    QCOMPARE(history.undoableSteps(), 110);
    f.main->Redo1Click();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{80000});
    QCOMPARE(pixelsOf(f.core.spriteFile.Sprites[40000].get()), cloned);
    QCOMPARE(pixelsOf(f.core.spriteFile.Sprites[79999].get()),
             pixelsOf(f.core.spriteFile.Sprites[39999].get()));
    QCOMPARE(undone, 0);
  }

  // When the rows cannot take the new sprites in, Add and Clone take them back out: sprites,
  // rows and index stay in step, nothing is added to the history, and the title keeps its state.
  void failedAppendIsRolledBack_data() {
    QTest::addColumn<bool>("clone");
    QTest::newRow("Add") << false;
    QTest::newRow("Clone") << true;
  }
  void failedAppendIsRolledBack() {
    QFETCH(bool, clone);
    EditorFixture f;
    QVERIFY(f.openTestFile(5));
    selectRows(f, {0, 2});
    const EditorState before = stateOf(f);
    FailingView failing;
    f.core.document.onSpritesAppended.push_back(
        tess::TonSpritesChanged(&failing, &FailingView::spritesAppended));
    if (clone) {
      f.main->Clone1Click();
    } else {
      f.chooser.openAnswers.push_back({{writePicture(f, "a.png", 0xFF010203u)}});
      f.main->Add2Click();
    }
    tess::removeListener(f.core.document.onSpritesAppended,
                         tess::TonSpritesChanged(&failing, &FailingView::spritesAppended));
    if (clone) {
      QVERIFY(f.host.messages.empty());  // Clone fails without a box
    } else {
      QCOMPARE(f.host.lastText(), std::string("Cannot add the sprite!"));
    }
    // The status line says why.
    const QStringList status = f.main->statusLine().lines();
    QCOMPARE(status, QStringList({clone ? "Cloned no sprite" : "Added no sprite",
                                  clone ? "Cannot append 2 sprites: out of memory"
                                        : "Cannot append 1 sprite: out of memory"}));
    QVERIFY(stateOf(f) == before);
    QVERIFY(!f.main->Undo1->isEnabled());
  }

  // New and Open with edits ask first; any answer but Yes shows the save window and keeps
  // everything. The question's default button is No.
  void openWithChangesAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
  }
  void openWithChangesAsksFirst() {
    QFETCH(bool, yes);
    EditorFixture f;
    QVERIFY(f.openTestFile(6));
    QVERIFY(f.openTestFile(3, 0, "other.spr"));
    QVERIFY(f.openTestFile(6));
    selectRows(f, {0});
    f.main->Clear1Click();
    const EditorState edited = stateOf(f);
    f.main->Open1Click();
    f.main->dialog->edtSpr->setText(f.path("other.spr"));
    f.main->dialog->cmbVersion->setCurrentIndex(0);
    f.host.clearMessages();
    f.host.answers = {yes};
    QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
    QVERIFY(!f.host.messages.empty());
    QCOMPARE(f.host.messages[0].text, kCloseQuestion);
    QCOMPARE(f.host.messages[0].caption, std::string("Files"));
    QCOMPARE(f.host.messages[0].icon, TMsgIcon::Warning);
    QVERIFY(f.host.messages[0].question);
    if (yes) {
      QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{3});
      QVERIFY(!f.core.unsavedChanges);
      QVERIFY(!f.main->Undo1->isEnabled());
    } else {
      QCOMPARE(f.host.messages.size(), std::size_t{1});
      QVERIFY(stateOf(f) == edited);
      QVERIFY(f.main->dialog->isSaving);
      QVERIFY(f.main->Undo1->isEnabled());
    }
  }

  // Saving onto another file that exists asks before anything is written; saving onto the file
  // being edited does not.
  void overwritingSaveAsks_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
  }
  void overwritingSaveAsks() {
    QFETCH(bool, yes);
    EditorFixture f;
    QVERIFY(f.openTestFile(6));
    const QString other = f.path("other.spr");
    {
      QFile file(other);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("not a sprite file");
    }
    selectRows(f, {0});
    f.main->Clear1Click();
    f.main->Save1Click();
    f.main->dialog->edtSpr->setText(other);
    f.main->dialog->cmbVersion->setCurrentIndex(0);
    f.host.clearMessages();
    f.host.answers = {yes};
    QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
    QCOMPARE(f.host.messages.size(), std::size_t{1});
    QCOMPARE(f.host.messages[0].text, kReplaceQuestion);
    QCOMPARE(f.host.messages[0].caption, std::string("Files"));
    QCOMPARE(f.host.messages[0].icon, TMsgIcon::Warning);
    // Read and closed at once: Windows replaces no file that a program holds open.
    const QByteArray bytes = [&] {
      QFile file(other);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    if (yes) {
      QVERIFY(bytes != QByteArray("not a sprite file"));
      QCOMPARE(QString::fromStdString(f.core.currentFileName), other);
      QVERIFY(!f.core.unsavedChanges);
    } else {
      QCOMPARE(bytes, QByteArray("not a sprite file"));
      QVERIFY(f.core.unsavedChanges);
      QCOMPARE(QString::fromStdString(f.core.currentFileName), f.path("test.spr"));
    }

    // The file being edited is saved over without a question.
    f.host.clearMessages();
    f.main->dialog->edtSpr->setText(QString::fromStdString(f.core.currentFileName));
    f.main->dialog->cmbVersion->setCurrentIndex(0);
    QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
    QVERIFY(f.host.messages.empty());
    QVERIFY(!f.core.unsavedChanges);
  }

  // The real question box has No as its default button, so Enter keeps the user's work.
  void questionDefaultsToNo() {
    tess::QtHost host;
    QString defaultButton;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
      QTest::keyClick(box, Qt::Key_Return);
    });
    const bool answer = host.askYesNo(kCloseQuestion, "Files", TMsgIcon::Warning);
    QVERIFY(!answer);
    QVERIFY(defaultButton.contains(QStringLiteral("No")));
  }

  // A failed open leaves the file being edited as it was: sprites, rows, edits, title, version,
  // path and history.
  void failedOpenKeepsTheEditedFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated file") << "truncated";
    QTest::newRow("wrong version") << "wrongVersion";
    QTest::newRow("no sprites") << "zeroCount";
    QTest::newRow("missing file") << "missing";
  }
  void failedOpenKeepsTheEditedFile() {
    QFETCH(QString, kind);
    EditorFixture f;
    QVERIFY(f.openTestFile(8));
    selectRows(f, {1});
    f.main->Clear1Click();
    const EditorState edited = stateOf(f);
    const std::string version = f.core.currentVersion->name;
    const std::string path = f.core.currentFileName;

    // A file of the other version (32-bit counts); opened as 7.6 its table is misread.
    const QString bad = f.path("bad.spr");
    QVERIFY(tess::testing::writeSprFile(bad, tess::testing::makeTestSprites(20), 0x12345678, true));
    if (kind == "truncated") {
      QFile file(bad);
      QVERIFY(file.resize(file.size() / 2));
    } else if (kind == "zeroCount") {
      QFile file(bad);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(QByteArray("\x78\x56\x34\x12\x00\x00", 6));
    } else if (kind == "missing") {
      QFile::remove(bad);
    }
    f.main->Open1Click();
    f.main->dialog->edtSpr->setText(bad);
    // "7.6", 16-bit counts; for the truncated file "10.98", its own width.
    f.main->dialog->cmbVersion->setCurrentIndex(kind == "truncated" ? 2 : 1);
    f.host.answers = {true};  // yes, discard the edits
    QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
    QVERIFY(f.host.count("Cannot load Sprite file!") +
                f.host.count("The Sprite file doesnt exists!") ==
            1);
    QVERIFY(stateOf(f) == edited);
    QCOMPARE(f.core.currentVersion->name, version);
    QCOMPARE(f.core.currentFileName, path);
    QVERIFY(f.core.spriteFile.loaded);
    QVERIFY(f.main->Undo1->isEnabled());
    f.main->Undo1Click();
    QVERIFY(!f.core.spriteFile.Sprites[1]->isDUmmy);
  }

  // `tessaline FILE` opens FILE as the open window does with "Auto detect"; a file that cannot
  // be opened gets the window's messages and leaves the editor without a file.
  void commandLineFile() {
    EditorFixture f;
    QVERIFY(tess::testing::writeSprFile(f.path("cli.spr"), tess::testing::makeTestSprites(7),
                                        f.core.versions.at(1).spriteSignature, true));
    f.main->openFromCommandLine(f.path("cli.spr"));
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{7});
    QCOMPARE(f.main->spriteListModel->rowCount(), 7);
    QCOMPARE(f.main->windowTitle(),
             QStringLiteral("Tessaline (10.98) - file: ") + f.path("cli.spr"));
    QVERIFY(f.host.messages.empty());

    // A name relative to the folder the editor started in is that folder's file, and the title
    // and the save window name it in full, so the file can be saved again.
    const QString startedIn = QDir::currentPath();
    EditorFixture r;
    QVERIFY(QFile::copy(f.path("cli.spr"), r.path("cli.spr")));
    QVERIFY(QDir::setCurrent(r.dir()));
    r.main->openFromCommandLine(QStringLiteral("cli.spr"));
    QVERIFY(QDir::setCurrent(startedIn));
    QCOMPARE(r.core.spriteFile.Sprites.size(), std::size_t{7});
    QCOMPARE(r.main->windowTitle(),
             QStringLiteral("Tessaline (10.98) - file: ") + r.path("cli.spr"));
    r.main->SpriteListBox->selectionModel()->select(r.main->spriteListModel->index(0),
                                                    QItemSelectionModel::ClearAndSelect);
    r.main->Clear1Click();
    QVERIFY(r.core.unsavedChanges);
    r.main->Save1Click();
    QCOMPARE(r.main->dialog->edtSpr->text(), r.path("cli.spr"));
    r.main->dialog->cmbVersion->setCurrentIndex(r.main->dialog->cmbVersion->findText("10.98"));
    QTest::mouseClick(r.main->dialog->btnExecute, Qt::LeftButton);
    QVERIFY2(r.host.messages.empty(), r.host.lastText().c_str());
    QVERIFY(!r.core.unsavedChanges);

    EditorFixture g;
    g.main->openFromCommandLine(g.path("nowhere.spr"));
    QCOMPARE(g.host.lastText(), std::string("The Sprite file doesnt exists!"));
    QVERIFY(!g.core.spriteFile.loaded);
    QCOMPARE(g.main->windowTitle(), QStringLiteral("Tessaline"));
  }
};

TESS_UI_TEST_MAIN(UndoTest)
#include "test_undo.moc"
