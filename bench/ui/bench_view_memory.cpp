// Resident memory of the editor over a 200,000-sprite file of art-like content: after opening it
// through the main window, after scrolling the sprite list from the first row to the last, and
// after scrolling the sprite sheet from the first cell to the last, painting every screenful.
// Each figure is what the process grew by since just before the open, beyond the file's own
// bytes (which the open keeps), in all and per sprite, and against what the editor means to
// stay within: the file, 64 bytes per sprite and the 64 MiB the decoded images are kept in.
//
// Beside the resident growth, live_MB is the growth of the heap's blocks in use (the file's bytes
// have a mapping of their own and are not among them), which tells memory something still holds
// from memory the allocator kept after it was freed; bare_B_per_sprite_beyond_file is the same
// file read by a sprite file alone, without windows.
//
// Run headless, one measurement per process (a second open would start from a heap the first
// left behind): QT_QPA_PLATFORM=offscreen ./ui_bench_view_memory

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "../support/QuietHost.h"
#include "../support/RealisticSprites.h"
#include "BenchHost.h"
#include "core/editorCore.h"
#include "sprite/TSpriteFile.h"
#include "sprite/TSpriteRecords.h"
#include "ui/FileChooser.h"
#include "ui/views/SpriteSheetView.h"
#include "ui/windows/TfrmMain.h"
#include "ui/windows/TfrmSpriteSheet.h"

namespace {

constexpr int kSprites = 200000;
constexpr std::int32_t kSignature = 0x57BBD603;  // the one catalog entry of writeOneVersionConfig
constexpr double kBytesPerSprite = 64;
const QSize kSheetWindow(640, 480);

double residentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  long size = 0, resident = 0;
  const int got = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  return got == 2 ? static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE))
                  : -1;
}

// The heap's blocks in use, mapped ones included.
double liveHeapBytes() {
  const struct mallinfo2 heap = ::mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

QString benchFolderTemplate() {
  const QString base =
      ::access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm") : QDir::tempPath();
  return base + QStringLiteral("/tess-view-memory-XXXXXX");
}

bool writeRealisticFile(const QString& file) {
  tess::bench::QuietHost quiet;
  tess::TSpriteFile writer(quiet);
  writer.Sprites.reserve(kSprites);
  for (int id = 1; id <= kSprites; ++id) {
    writer.Sprites.push_back(tess::bench::makeRealisticSprite(id));
  }
  return writer.save(file.toStdString(), kSignature, true);
}

// What reading the file costs a sprite file with no window, in resident bytes; -1 on failure.
double bareOpenGrowth(const QString& file) {
  tess::bench::QuietHost quiet;
  tess::TSpriteFile bare(quiet);
  ::malloc_trim(0);
  const double before = residentBytes();
  if (!bare.load(file.toStdString(), true)) return -1;
  return residentBytes() - before;
}

// Pages `bar` from its minimum to its maximum, painting `viewport` at every step as a screen
// update would; returns the screenfuls painted.
long pageThrough(QScrollBar& bar, QWidget& viewport) {
  long screens = 0;
  bar.triggerAction(QAbstractSlider::SliderToMinimum);
  for (;;) {
    QImage image = tess::bench::renderedImage(&viewport);
    benchmark::DoNotOptimize(image.constBits());
    ++screens;
    if (bar.value() >= bar.maximum()) break;
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  }
  return screens;
}

struct Stage {
  const char* name;
  double resident = 0;  // growth since before the open
  double live = 0;
};

void BM_ResidentAfterOpenAndScrolling(benchmark::State& state) {
  QTemporaryDir dir(benchFolderTemplate());
  const QString file = dir.filePath(QStringLiteral("realistic.spr"));
  if (!dir.isValid() || !tess::bench::writeOneVersionConfig(dir.path()) ||
      !writeRealisticFile(file)) {
    state.SkipWithError("cannot write the file");
    return;
  }
  const double fileBytes = static_cast<double>(QFileInfo(file).size());
  const double bareGrowth = bareOpenGrowth(file);

  tess::bench::BenchHost host;
  tess::TEditorCore core(host);
  tess::QtFileChooser chooser;
  tess::TfrmMain main(core, host, chooser, nullptr, dir.path());
  main.show();
  // The open window is there before the baseline, so that the figures are the file's alone.
  main.Open1Click();
  QApplication::processEvents();

  Stage stages[] = {{"open"}, {"list"}, {"sheet"}};
  long listScreens = 0, sheetScreens = 0;
  for (auto _ : state) {
    // The writer's images handed back, so that the growth is the editor's.
    ::malloc_trim(0);
    const double resident = residentBytes();
    const double live = liveHeapBytes();
    const auto measure = [&](Stage& stage) {
      stage.resident = residentBytes() - resident;
      stage.live = liveHeapBytes() - live;
    };

    main.openFromCommandLine(file);
    QApplication::processEvents();
    if (core.spriteFile.Sprites.size() != static_cast<std::size_t>(kSprites)) {
      state.SkipWithError("open failed");
      return;
    }
    measure(stages[0]);

    QListView& list = *main.SpriteListBox;
    listScreens = pageThrough(*list.verticalScrollBar(), *list.viewport());
    measure(stages[1]);

    main.SpriteSheet1Click();
    main.spriteSheetDialog->frame()->resize(kSheetWindow);
    QApplication::processEvents();
    tess::TSpriteSheetView& sheet = *main.spriteSheetDialog->sheet;
    sheetScreens = pageThrough(*sheet.verticalScrollBar(), *sheet.viewport());
    measure(stages[2]);
  }

  const double bound = fileBytes + kBytesPerSprite * kSprites +
                       static_cast<double>(tess::TSpriteRecords::kDefaultCacheBytes);
  state.counters["MB_file"] = fileBytes / 1e6;
  state.counters["MB_bound"] = bound / 1e6;
  state.counters["MB_cached"] = static_cast<double>(core.spriteFile.records()->cachedBytes()) / 1e6;
  state.counters["list_screens"] = static_cast<double>(listScreens);
  state.counters["sheet_screens"] = static_cast<double>(sheetScreens);
  state.counters["bare_B_per_sprite_beyond_file"] = (bareGrowth - fileBytes) / kSprites;
  for (const Stage& stage : stages) {
    const std::string name(stage.name);
    const double beyond = stage.resident - fileBytes;
    state.counters[name + "_MB_beyond_file"] = beyond / 1e6;
    state.counters[name + "_B_per_sprite_beyond_file"] = beyond / kSprites;
    state.counters[name + "_x_bound"] = stage.resident / bound;
    state.counters[name + "_live_MB"] = stage.live / 1e6;
  }
}
BENCHMARK(BM_ResidentAfterOpenAndScrolling)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return tess::bench::runWindowBenchmarks(argc, argv); }
