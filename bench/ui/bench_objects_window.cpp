// The objects window over the 10.98 object file of the test data (some 24,000 items) beside a
// sprite file holding every sprite ID it names: the time from View > Objects to the first
// screenful of the grid painted, and one frame of an animated 2x2 outfit drawn at 8x, its
// template applied (composed from its sprites and painted over the checkerboard).
//
// Run headless: QT_QPA_PLATFORM=offscreen ./ui_bench_objects_window

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "../support/BenchTiming.h"
#include "../support/RealisticSprites.h"
#include "BenchHost.h"
#include "core/editorCore.h"
#include "core/openObjects.h"
#include "objects/spriteUsage.h"
#include "sprite/TSprStreamWriter.h"
#include "sprite/TSpriteFile.h"
#include "sprite/TSpriteRecords.h"
#include "ui/FileChooser.h"
#include "ui/views/ObjectPictures.h"
#include "ui/views/ObjectsGridModel.h"
#include "ui/views/ObjectsGridView.h"
#include "ui/windows/TfrmMain.h"
#include "ui/windows/TfrmObjects.h"

namespace {

using tess::bench::Stopwatch;
using tess::objects::TObjectCategory;

constexpr std::int32_t kSprSignature = 0x57BBD603;
const QSize kWindow(1280, 900);

class NoChooser : public tess::IFileChooser {
 public:
  QStringList openFiles(tess::TFileDialogSetup&) override { return {}; }
  QString saveFile(tess::TFileDialogSetup&) override { return {}; }
  QString folder(const QString&, QWidget*) override { return {}; }
};

class Editor {
 public:
  Editor() : core(host) {
    tess::bench::writeOneVersionConfig(dir.path());
    main = std::make_unique<tess::TfrmMain>(core, host, chooser, nullptr, dir.path());
    main->resize(kWindow);
    main->show();
    QApplication::processEvents();
    std::string reason;
    if (!tess::TOpenObjects::open(dat, core.versions.at(0), core.versions, core.objects, reason)) {
      error = dat + ": " + reason;
      return;
    }
    // Every sprite ID the objects name is in the sprite file.
    const std::uint32_t highest = core.objects->usage().summary().highestId;
    const auto produce = [highest](tess::TSprStreamWriter& writer) {
      for (std::uint32_t id = 1; id <= highest; ++id) {
        writer.add(*tess::bench::makeRealisticSprite(static_cast<std::int32_t>(id)));
      }
    };
    if (!tess::writeSprFileStreamed(spr, kSprSignature, {true, false}, highest,
                                    tess::TSprSavedAlpha::Opaque, produce, reason)) {
      error = "cannot write " + spr + ": " + reason;
      return;
    }
    if (!core.openFile(spr, core.versions.at(0))) {
      error = "cannot open " + spr;
      return;
    }
    sprites = highest;
    emit main->objectsChanged();
    QApplication::processEvents();
    ready = true;
  }
  ~Editor() {
    main.reset();
    std::remove(spr.c_str());
  }

  tess::TfrmObjects& window() const { return *main->objectsDialog; }

  // The decoded sprite images go, as after a fresh open.
  void forgetSpriteImages() {
    tess::TSpriteRecords* const records = core.spriteFile.records();
    if (!records) return;
    const std::size_t limit = records->cacheLimit();
    records->setCacheLimit(0);
    records->setCacheLimit(limit);
  }

  QTemporaryDir dir;
  tess::bench::BenchHost host;
  tess::TEditorCore core;
  NoChooser chooser;
  std::unique_ptr<tess::TfrmMain> main;
  std::string dat = std::string(TESS_TESTDATA_DIR) + "/dat/1098-Tibia.dat";
  std::string spr = tess::bench::benchFolder() + "/tess-bench-objects-window.spr";
  std::uint32_t sprites = 0;
  bool ready = false;
  std::string error;
};

Editor& editor() {
  static Editor instance;
  return instance;
}

// View > Objects to the first screenful painted: the window built, the items laid out, every
// cell in view composed from sprites decoded afresh.
void BM_OpenToFirstScreen(benchmark::State& state) {
  Editor& e = editor();
  if (!e.ready) {
    state.SkipWithError(e.error.c_str());
    return;
  }
  Stopwatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    if (e.main->objectsDialog) {
      e.window().closeWindow();
      QApplication::processEvents();
    }
    e.forgetSpriteImages();
    state.ResumeTiming();
    watch.time([&] {
      e.main->Objects1Click();
      QImage image = tess::bench::renderedImage(e.window().grid->viewport());
      benchmark::DoNotOptimize(image.constBits());
    });
  }
  tess::TfrmObjects& window = e.window();
  state.counters["fastest_ms"] = watch.wall * 1e3;
  state.counters["fastest_cpu_ms"] = watch.cpu * 1e3;
  state.counters["items"] = static_cast<double>(window.model->rowCount());
  state.counters["sprites"] = static_cast<double>(e.sprites);
  state.counters["cells_in_view"] = static_cast<double>(
      window.grid->columns() *
      ((window.grid->viewport()->height() + window.grid->cellSize().height() - 1) /
       window.grid->cellSize().height()));
}
BENCHMARK(BM_OpenToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(8);

// The first outfit of 2x2 tiles with a template and frames to play.
std::optional<std::uint32_t> twoByTwoOutfit(const tess::TOpenObjects& objects) {
  const tess::objects::TObjectFile& file = objects.file();
  const std::uint32_t outfits = file.header().outfits;
  for (std::uint32_t id = 1; id <= outfits; ++id) {
    const auto index = file.indexOf(TObjectCategory::Outfit, id);
    tess::objects::TObject object;
    std::string reason;
    if (!index || !file.decode(*index, object, reason) || object.groups.empty()) continue;
    const tess::objects::TBlockShape& shape = object.groups.back().block.shape;
    if (shape.width == 2 && shape.height == 2 && shape.layers >= 2 && shape.frames > 1) return id;
  }
  return std::nullopt;
}

// One frame at 8x: the next frame composed (both layers, the template applied), the window's
// frame box and tiles following, and the canvas painted.
void BM_AnimationFrameAt8x(benchmark::State& state) {
  Editor& e = editor();
  if (!e.ready) {
    state.SkipWithError(e.error.c_str());
    return;
  }
  const std::optional<std::uint32_t> outfit = twoByTwoOutfit(*e.core.objects);
  if (!outfit) {
    state.SkipWithError("no 2x2 outfit with a template and frames");
    return;
  }
  if (!e.main->objectsDialog) e.main->Objects1Click();
  tess::TfrmObjects& window = e.window();
  window.showObject(TObjectCategory::Outfit, *outfit);
  if (window.currentObject()->groups.size() > 1) window.setGroup(1);  // moving: more frames
  window.setTemplateMode(tess::objects::TTemplateMode::Applied);
  window.setZoom(8);
  // The animation runs on a clock of the benchmark's: each round moves it on until the next
  // frame is due, as the timer would wake the window, and paints the canvas.
  std::uint64_t now = 0;
  window.setClock([&now] { return now; });
  window.play();
  Stopwatch watch;
  for (auto _ : state) {
    watch.time([&] {
      const int before = window.view().frame;
      for (int k = 0; k < 100000 && window.view().frame == before; ++k) {
        now += 5;
        window.tick();
      }
      QImage image = tess::bench::renderedImage(window.canvas);
      benchmark::DoNotOptimize(image.constBits());
    });
  }
  state.counters["fastest_ms"] = watch.wall * 1e3;
  state.counters["outfit"] = static_cast<double>(*outfit);
  state.counters["canvas_px"] = static_cast<double>(window.canvas->width());
}
BENCHMARK(BM_AnimationFrameAt8x)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) { return tess::bench::runWindowBenchmarks(argc, argv); }
