// Opening a sprite file of 337,000 sprites shaped like real art through the open window, alone
// and with the 10.98 client's object file (1.98 MB, 24,758 objects) beside it, which the open
// then reads and builds "used by" for: from the click on the window's button until the window
// has handled everything the open left for it. The two kinds of open alternate in the same run,
// on the same sprite file; only the switch that opens the object file beside it differs. With
// the objects an open should take at most 1.15 x the open alone of the same round: x_alone
// compares the means, x_alone_fastest the fastest runs (the code's own cost on a machine shared
// with other work), x_alone_cpu the process's CPU time.
//
// The files live in TESS_BENCH_DIR when it is set, otherwise in /dev/shm when there is one.
// Offscreen unless a platform is chosen (QT_QPA_PLATFORM).

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "../support/BenchTiming.h"
#include "../support/RealisticSprites.h"
#include "BenchHost.h"
#include "core/editorCore.h"
#include "core/openObjects.h"
#include "sprite/TSprStreamWriter.h"
#include "ui/FileChooser.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/windows/TfrmFileDialog.h"
#include "ui/windows/TfrmMain.h"

namespace {

constexpr std::uint32_t kSprites = 337000;
constexpr std::int32_t kSprSignature = 0x57BBD603;
constexpr int kRounds = 6;

using tess::bench::BenchHost;
using tess::bench::click;
using tess::bench::settle;
using tess::bench::Stopwatch;

// The catalog's 10.98 entry, with its object files' layout as the shipped config.ini gives it.
bool writeConfig(const QDir& folder) {
  QFile ini(folder.filePath(QStringLiteral("config.ini")));
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  QTextStream(&ini) << "[10.98]\nSPRSignature=57BBD603\nsprite32=1\nDATSignature=42A3\n"
                       "DATFamily=10.00-10.98\nDATExtended=1\nDATFrameDurations=1\n"
                       "DATFrameGroups=1\n";
  return true;
}

// The opens of one kind in a round: mean and fastest wall time, mean CPU time of the process.
struct Opens {
  double wall = 0;
  double fastest = 0;
  double cpu = 0;
  int runs = 0;

  void add(double seconds, double cpuSeconds) {
    wall += seconds;
    cpu += cpuSeconds;
    if (runs == 0 || seconds < fastest) fastest = seconds;
    ++runs;
  }
  double meanWall() const { return runs > 0 ? wall / runs : 0; }
  double meanCpu() const { return runs > 0 ? cpu / runs : 0; }
};

struct Setup {
  QTemporaryDir dir{QString::fromStdString(tess::bench::benchFolder()) +
                    QStringLiteral("/tess-window-objects-XXXXXX")};
  BenchHost host;
  tess::QtFileChooser chooser;
  tess::TEditorCore core{host};
  std::unique_ptr<tess::TfrmMain> main;
  tess::TfrmFileDialog* dialog = nullptr;
  QString spr;
  QString dat;
  // The opens alone of the round that runs, for the ratios.
  Opens alone;

  bool prepare() {
    if (!dir.isValid() || !writeConfig(dir.path())) return false;
    spr = dir.filePath(QStringLiteral("Tibia.spr"));
    dat = dir.filePath(QStringLiteral("Tibia.dat"));
    const QString real = QStringLiteral(TESS_TESTDATA_DIR) + QStringLiteral("/dat/1098-Tibia.dat");
    if (!QFile::copy(real, dat)) return false;
    const auto produce = [](tess::TSprStreamWriter& writer) {
      for (std::uint32_t id = 1; id <= kSprites; ++id) {
        writer.add(*tess::bench::makeRealisticSprite(static_cast<std::int32_t>(id)));
      }
    };
    std::string reason;
    if (!tess::writeSprFileStreamed(spr.toStdString(), kSprSignature, {true, false}, kSprites,
                                    tess::TSprSavedAlpha::Opaque, produce, reason)) {
      std::fprintf(stderr, "cannot write the sprite file: %s\n", reason.c_str());
      return false;
    }
    main = std::make_unique<tess::TfrmMain>(core, host, chooser, nullptr, dir.path());
    main->show();
    main->Open1Click();
    dialog = main->dialog.data();
    settle();
    return dialog != nullptr;
  }

  // One open of the sprite file through the window, with the catalog entry chosen, taking
  // `seconds`; false when it did not open as asked.
  bool open(bool withObjects, double& seconds) {
    main->objectCommands().setOpensBeside(withObjects);
    main->Open1Click();
    dialog->edtSpr->setText(spr);
    dialog->cmbVersion->setCurrentIndex(1);
    settle();
    const auto start = std::chrono::steady_clock::now();
    click(dialog->btnExecute);
    settle();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return core.spriteFile.Sprites.size() == kSprites && (core.objects != nullptr) == withObjects;
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void measureOpens(benchmark::State& state, bool withObjects) {
  Setup& s = setup();
  // Once first, so that the measured opens run on the memory the open before freed.
  double seconds = 0;
  if (!s.open(withObjects, seconds)) state.SkipWithError("open failed");
  Opens opens;
  for (auto _ : state) {
    const double cpuStart = Stopwatch::cpuNow();
    if (!s.open(withObjects, seconds)) state.SkipWithError("open failed");
    opens.add(seconds, Stopwatch::cpuNow() - cpuStart);
    state.SetIterationTime(seconds);
  }
  state.counters["ms"] = opens.meanWall() * 1e3;
  state.counters["fastest_ms"] = opens.fastest * 1e3;
  state.counters["cpu_ms"] = opens.meanCpu() * 1e3;
  if (!withObjects) {
    s.alone = opens;
    return;
  }
  if (s.alone.runs == 0) return;
  state.counters["x_alone"] = opens.meanWall() / s.alone.meanWall();
  state.counters["x_alone_fastest"] = opens.fastest / s.alone.fastest;
  state.counters["x_alone_cpu"] = opens.meanCpu() / s.alone.meanCpu();
}

void openAlone(benchmark::State& state) { measureOpens(state, false); }
void openWithObjects(benchmark::State& state) { measureOpens(state, true); }

// What the object file costs by itself: read, its layout found, "used by" built.
void readObjects(benchmark::State& state) {
  Setup& s = setup();
  std::optional<tess::TVersionInfo> chosen;
  if (s.core.currentVersion) chosen = *s.core.currentVersion;
  Stopwatch watch;
  for (auto _ : state) {
    std::unique_ptr<tess::TOpenObjects> objects;
    std::string reason;
    double seconds = 0;
    watch.time([&] {
      const auto start = std::chrono::steady_clock::now();
      if (!tess::TOpenObjects::open(s.dat.toStdString(), chosen, s.core.versions, objects,
                                    reason)) {
        state.SkipWithError(reason.c_str());
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    state.SetIterationTime(seconds);
  }
  state.counters["fastest_ms"] = watch.wall * 1e3;
  state.counters["fastest_cpu_ms"] = watch.cpu * 1e3;
  if (s.alone.runs > 0) state.counters["x_alone_fastest"] = watch.wall / s.alone.fastest;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const tess::bench::ScratchState state;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!setup().prepare()) {
    std::fprintf(stderr, "could not prepare the benchmark files\n");
    return 1;
  }
  std::printf("platform %s, %u sprites in %s\n", qPrintable(QGuiApplication::platformName()),
              kSprites, qPrintable(setup().dir.path()));
  for (int round = 0; round < kRounds; ++round) {
    // Interleaved, so that a slow phase of the shared machine hits both alike.
    benchmark::RegisterBenchmark("OpenAlone", openAlone)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("OpenWithObjects", openWithObjects)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
  }
  benchmark::RegisterBenchmark("ReadObjects", readObjects)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setup().main.reset();
  return 0;
}
