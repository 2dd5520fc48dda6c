// What the recovery journal costs on a 120,000-sprite file: the time it adds to the steps users
// make (an Add of 500 images, a Clear of 100,000 sprites, a Clone of 100,000), the bytes it
// writes for each, and the time to recover a journal of 1,000 steps through the main window.
//
// Each step is timed as the window's thread spends it, with the journal (":journal") and
// without (":bare"); the journal's own thread writes and flushes meanwhile, and the time until
// the step is on the disk is reported beside it ("durable_ms").
//
// Run headless: QT_QPA_PLATFORM=offscreen ./ui_bench_journal

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "../support/QuietHost.h"
#include "../support/RealisticSprites.h"
#include "BenchHost.h"
#include "core/editorCore.h"
#include "core/spriteEdits.h"
#include "sprite/TSpriteFile.h"
#include "ui/FileChooser.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/WorkJournal.h"
#include "ui/windows/TfrmMain.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSprites = 120000;
constexpr int kRecoverSteps = 1000;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class NoChooser : public tess::IFileChooser {
 public:
  QStringList openFiles(tess::TFileDialogSetup&) override { return {}; }
  QString saveFile(tess::TFileDialogSetup&) override { return {}; }
  QString folder(const QString&, QWidget*) override { return {}; }
};

// The 120,000-sprite file, written once for the whole run.
class BaseFile {
 public:
  BaseFile() {
    tess::bench::writeOneVersionConfig(dir.path());
    tess::bench::QuietHost host;
    tess::TSpriteFile file(host);
    file.Sprites.reserve(kSprites);
    for (int id = 1; id <= kSprites; ++id)
      file.Sprites.push_back(tess::bench::makeRealisticSprite(id));
    file.loaded = true;
    if (!file.save(path().toStdString(), kSignature, true))
      throw std::runtime_error("no base file");
  }
  QString path() const { return dir.filePath(QStringLiteral("base.spr")); }
  static constexpr std::int32_t kSignature = 0x57BBD603;
  QTemporaryDir dir;
};

BaseFile& baseFile() {
  static BaseFile instance;
  return instance;
}

// The file open in an editor core with a history, with or without a journal on it.
class Editing {
 public:
  explicit Editing(bool journalled) : core(host) {
    if (!core.initEditor(baseFile().dir.path().toStdString())) throw std::runtime_error("config");
    if (!core.openFile(baseFile().path().toStdString(), core.versions.at(0))) {
      throw std::runtime_error("cannot open the base file");
    }
    history.follow(core.spriteFile);
    if (journalled) {
      journal = std::make_unique<tess::TWorkJournal>(core, history, folder.path().toStdString());
    }
  }

  // The journal's bytes on the disk, once everything so far is there.
  qint64 journalBytes() {
    if (!journal || !journal->flush()) return 0;
    return QFileInfo(QString::fromStdString(journal->path())).size();
  }

  QTemporaryDir folder;
  tess::bench::BenchHost host;
  tess::TEditorCore core;
  tess::TEditHistory history;
  std::unique_ptr<tess::TWorkJournal> journal;
};

std::vector<std::unique_ptr<tess::TSprite>> newImages(int count, int seed) {
  std::vector<std::unique_ptr<tess::TSprite>> sprites;
  for (int i = 0; i < count; ++i) {
    auto sprite = tess::bench::makeRealisticSprite(seed * 1000 + i + 1);
    if (!sprite->hasImage()) sprite = tess::bench::makeRealisticSprite(seed * 1000 + i + 2);
    sprites.push_back(std::move(sprite));
  }
  return sprites;
}

// Times a step (the window's part of it), then how long until the journal has it on the disk,
// and counts the bytes the journal grew by; the step is undone between iterations, untimed.
// `prepare` makes, untimed, what the step needs and returns the step itself, which is timed.
template <typename Prepare>
void timeStep(benchmark::State& state, Prepare prepare) {
  const bool journalled = state.range(0) != 0;
  Editing editing(journalled);
  double stepMs = 0;
  double durableMs = 0;
  double bytes = 0;
  int seed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const qint64 before = editing.journalBytes();
    auto step = prepare(editing, ++seed);
    state.ResumeTiming();
    const auto start = Clock::now();
    step();
    const double ms = msSince(start);
    state.PauseTiming();
    stepMs += ms;
    const auto flushStart = Clock::now();
    const qint64 after = editing.journalBytes();
    durableMs += ms + msSince(flushStart);
    bytes += static_cast<double>(after - before);
    editing.history.undo();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["step_ms"] = stepMs / n;
  if (journalled) {
    state.counters["durable_ms"] = durableMs / n;
    state.counters["journal_bytes"] = bytes / n;
  }
}

// Pushing `command`, made beforehand.
template <typename Command>
auto pushing(Editing& e, std::unique_ptr<Command> command) {
  return [&e, command = std::move(command)]() mutable { e.history.push(std::move(command)); };
}

void BM_Add500(benchmark::State& state) {
  timeStep(state, [](Editing& e, int seed) {
    return pushing(e, std::make_unique<tess::TAppendSpritesCommand>(
                          e.core.document, newImages(500, seed), tess::TSelectionChange()));
  });
}

void BM_Clear100k(benchmark::State& state) {
  timeStep(state, [](Editing& e, int) {
    std::vector<tess::TFlagChange> flags;
    flags.reserve(100000);
    for (std::int32_t id = 1; id <= 100000; ++id) {
      flags.push_back({id, tess::clearedFlag(*e.core.document.sprite(id))});
    }
    return pushing(e, std::make_unique<tess::TSetEmptyFlagsCommand>(
                          e.core.document, std::move(flags), tess::TSelectionChange()));
  });
}

// The copies are made as the Clone command makes them, before its step: they are part of what
// the user waits for, so they are timed with the step.
void BM_Clone100k(benchmark::State& state) {
  timeStep(state, [](Editing& e, int) {
    return [&e] {
      std::vector<tess::TCloneSpritesCommand::Source> sources;
      std::vector<std::unique_ptr<tess::TSprite>> copies;
      sources.reserve(100000);
      copies.reserve(100000);
      for (std::int32_t id = 1; id <= 100000; ++id) {
        const tess::TSprite& sprite = *e.core.document.sprite(id);
        sources.push_back(tess::TCloneSpritesCommand::sourceOf(sprite));
        copies.push_back(tess::TCloneSpritesCommand::copyOf(sprite));
      }
      e.history.push(std::make_unique<tess::TCloneSpritesCommand>(
          e.core.document, std::move(sources), std::move(copies), tess::TSelectionChange()));
    };
  });
}

// A journal of 1,000 steps of every kind, as a user's afternoon might leave it: small Adds,
// Replaces, Clears and Clones, with undos and redos among them.
QString makeLongJournal(const QString& into) {
  Editing editing(true);
  std::mt19937 random(29);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int step = 0; step < kRecoverSteps; ++step) {
    const int kind = pick(0, 9);
    tess::TSpriteDocument& document = editing.core.document;
    const auto randomId = [&] {
      return static_cast<std::int32_t>(pick(1, static_cast<int>(document.count())));
    };
    if (kind == 0 && editing.history.canUndo()) {
      editing.history.undo();
    } else if (kind == 1 && editing.history.canRedo()) {
      editing.history.redo();
    } else if (kind <= 3) {
      editing.history.push(std::make_unique<tess::TAppendSpritesCommand>(
          document, newImages(pick(1, 5), step), tess::TSelectionChange()));
    } else if (kind <= 5) {
      std::vector<tess::TReplaceImagesCommand::Swap> images;
      auto sprites = newImages(pick(1, 5), step);
      for (auto& sprite : sprites) {
        tess::TSpriteImage image;
        image.isDUmmy = false;
        image.bitmap = sprite->takeImage();
        images.emplace_back(randomId(), std::move(image));
      }
      editing.history.push(std::make_unique<tess::TReplaceImagesCommand>(
          document, std::move(images), tess::TSelectionChange()));
    } else if (kind <= 7) {
      std::vector<tess::TFlagChange> flags;
      for (int i = pick(1, 50); i > 0; --i) {
        const std::int32_t id = randomId();
        flags.push_back({id, tess::clearedFlag(*document.sprite(id))});
      }
      editing.history.push(std::make_unique<tess::TSetEmptyFlagsCommand>(document, std::move(flags),
                                                                         tess::TSelectionChange()));
    } else {
      std::vector<tess::TCloneSpritesCommand::Source> sources;
      std::vector<std::unique_ptr<tess::TSprite>> copies;
      for (int i = pick(1, 20); i > 0; --i) {
        const tess::TSprite& sprite = *document.sprite(randomId());
        sources.push_back(tess::TCloneSpritesCommand::sourceOf(sprite));
        copies.push_back(tess::TCloneSpritesCommand::copyOf(sprite));
      }
      editing.history.push(std::make_unique<tess::TCloneSpritesCommand>(
          document, std::move(sources), std::move(copies), tess::TSelectionChange()));
    }
  }
  if (!editing.journal->flush()) throw std::runtime_error("the journal was not written");
  const QString journal = QString::fromStdString(editing.journal->path());
  const QString kept = into + "/long.journal.template";
  QFile::remove(kept);
  if (!QFile::copy(journal, kept)) throw std::runtime_error("cannot keep the journal");
  return kept;
}

// Recover, as the user answers the question at start: the file opens and the 1,000 steps are
// replayed into the history, with the list following.
void BM_Recover1000Steps(benchmark::State& state) {
  const tess::bench::ScratchState scratch;
  const QString folder = scratch.path() + "/tessaline/recovery";
  QDir().mkpath(folder);
  const QString journal = makeLongJournal(scratch.path());
  tess::bench::BenchHost host;
  NoChooser chooser;
  tess::TEditorCore core(host);
  tess::TfrmMain main(core, host, chooser, nullptr, baseFile().dir.path());
  main.show();
  QApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    if (!QFile::copy(journal, folder + "/left.journal")) throw std::runtime_error("copy");
    state.ResumeTiming();
    main.offerRecovery();
    QApplication::processEvents();
    state.PauseTiming();
    if (main.history().undoableSteps() == 0) throw std::runtime_error("nothing was recovered");
    main.journal().discard();
    if (!core.newFile(core.versions.at(0))) throw std::runtime_error("new file");
    state.ResumeTiming();
  }
  state.counters["journal_MB"] = static_cast<double>(QFileInfo(journal).size()) / 1e6;
}

}  // namespace

BENCHMARK(BM_Add500)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_Clear100k)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_Clone100k)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK(BM_Recover1000Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return tess::bench::runWindowBenchmarks(argc, argv); }
