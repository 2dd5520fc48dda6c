// The 10.98 client's object file (1.98 MB, 24,758 objects, 350,853 sprite references): reading
// it, building "used by" for its sprites, and writing it back, each against reading the file's
// bytes; and opening a sprite file of 337,000 sprites shaped like real art, which reading the
// objects and building "used by" together should cost at most a tenth of. Also the memory the
// objects and "used by" hold, against 3 x the object file's size + 8 bytes per sprite.
//
// The sprite file and the written copies live in TESS_BENCH_DIR when it is set, otherwise in
// /dev/shm when there is one, so that the figures are the code's and not the disk's.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/BenchTiming.h"
#include "../support/QuietHost.h"
#include "../support/RealisticSprites.h"
#include "objects/objectFile.h"
#include "objects/spriteUsage.h"
#include "sprite/TSprStreamWriter.h"
#include "sprite/TSpriteFile.h"

namespace {

using namespace tess::objects;

constexpr TObjectLayout k1098{TObjectFamily::V1000, true, true, true};
constexpr std::uint32_t kSprites = 337000;
// The highest sprite ID the objects name: "used by" covers them all.
constexpr std::uint32_t kHighestId = 337027;
constexpr std::int32_t kSprSignature = 0x57BBD603;

using tess::bench::benchFolder;
using tess::bench::Stopwatch;

struct Fixture {
  std::string dat = std::string(TESS_TESTDATA_DIR) + "/dat/1098-Tibia.dat";
  std::string folder = benchFolder();
  std::string spr = folder + "/tess-bench-objects.spr";
  std::string written = folder + "/tess-bench-objects.dat";
  std::size_t datBytes = 0;
  // Fastest plain read of the object file's bytes and fastest open of the sprite file, once
  // measured.
  Stopwatch readBytes;
  Stopwatch openSpr;

  Fixture() {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!readFileBytes(dat, bytes, reason)) throw std::runtime_error(dat + ": " + reason);
    datBytes = bytes.size();
    const auto produce = [](tess::TSprStreamWriter& writer) {
      for (std::uint32_t id = 1; id <= kSprites; ++id) {
        writer.add(*tess::bench::makeRealisticSprite(static_cast<std::int32_t>(id)));
      }
    };
    if (!tess::writeSprFileStreamed(spr, kSprSignature, {true, false}, kSprites,
                                    tess::TSprSavedAlpha::Opaque, produce, reason)) {
      throw std::runtime_error("cannot write " + spr + ": " + reason);
    }
  }
  ~Fixture() {
    std::remove(spr.c_str());
    std::remove(written.c_str());
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!readFileBytes(path, bytes, reason)) throw std::runtime_error(path + ": " + reason);
  return bytes;
}

TObjectFile readObjects(const std::string& path) {
  TObjectFile file;
  TObjectReadError error;
  if (!readObjectBytes(readBytes(path), k1098, file, error)) {
    throw std::runtime_error(path + ": " + error.text());
  }
  return file;
}

void relative(benchmark::State& state, const Stopwatch& watch) {
  const Fixture& f = fixture();
  state.counters["ms"] = watch.wall * 1e3;
  state.counters["cpu_ms"] = watch.cpu * 1e3;
  if (f.readBytes.wall > 0) {
    state.counters["x_read_bytes"] = watch.wall / f.readBytes.wall;
    state.counters["x_read_bytes_cpu"] = watch.cpu / f.readBytes.cpu;
  }
  if (f.openSpr.wall > 0) {
    state.counters["x_open_spr"] = watch.wall / f.openSpr.wall;
    state.counters["x_open_spr_cpu"] = watch.cpu / f.openSpr.cpu;
  }
}

// The reference: the file's bytes into memory.
void BM_ReadBytes(benchmark::State& state) {
  Fixture& f = fixture();
  Stopwatch watch;
  for (auto _ : state) {
    watch.time([&] { benchmark::DoNotOptimize(readBytes(f.dat)); });
  }
  f.readBytes = watch;
  state.counters["ms"] = watch.wall * 1e3;
  state.counters["cpu_ms"] = watch.cpu * 1e3;
  state.counters["MB_file"] = static_cast<double>(f.datBytes) / 1e6;
}

// What reading and "used by" are measured against.
void BM_OpenSpr337k(benchmark::State& state) {
  Fixture& f = fixture();
  tess::bench::QuietHost host;
  tess::TSpriteFile file(host);
  Stopwatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    file.clear();
    state.ResumeTiming();
    bool loaded = false;
    watch.time([&] { loaded = file.load(f.spr, true); });
    if (!loaded) {
      state.SkipWithError("cannot open the sprite file");
      return;
    }
  }
  f.openSpr = watch;
  state.counters["ms"] = watch.wall * 1e3;
  state.counters["cpu_ms"] = watch.cpu * 1e3;
  state.counters["MB_file"] = static_cast<double>(std::filesystem::file_size(f.spr)) / 1e6;
}

void BM_ReadObjects(benchmark::State& state) {
  const Fixture& f = fixture();
  Stopwatch watch;
  for (auto _ : state) {
    watch.time([&] { benchmark::DoNotOptimize(readObjects(f.dat)); });
  }
  relative(state, watch);
}

// As an open with the catalog's layout and nothing else known: detection from a layout that
// fails at once.
void BM_ReadObjectsDetected(benchmark::State& state) {
  const Fixture& f = fixture();
  Stopwatch watch;
  for (auto _ : state) {
    watch.time([&] {
      TObjectFile file;
      TObjectDetection detection;
      if (!readObjectBytesDetecting(readBytes(f.dat), {{TObjectFamily::V755, false, false, false}},
                                    file, detection)) {
        throw std::runtime_error("not detected");
      }
      benchmark::DoNotOptimize(file);
    });
  }
  relative(state, watch);
}

void BM_UsedBy(benchmark::State& state) {
  const TObjectFile file = readObjects(fixture().dat);
  Stopwatch watch;
  for (auto _ : state) {
    watch.time([&] { benchmark::DoNotOptimize(TSpriteUsage(file, kHighestId)); });
  }
  relative(state, watch);
}

// The target: both together against opening the sprite file.
void BM_ReadObjectsAndUsedBy(benchmark::State& state) {
  const Fixture& f = fixture();
  Stopwatch watch;
  for (auto _ : state) {
    watch.time([&] {
      const TObjectFile file = readObjects(f.dat);
      benchmark::DoNotOptimize(TSpriteUsage(file, kHighestId));
    });
  }
  relative(state, watch);
}

void BM_WriteBack(benchmark::State& state) {
  const Fixture& f = fixture();
  const TObjectFile file = readObjects(f.dat);
  Stopwatch watch;
  for (auto _ : state) {
    std::string reason;
    bool written = false;
    watch.time([&] { written = writeObjectFile(f.written, file, reason); });
    if (!written) {
      state.SkipWithError(reason.c_str());
      return;
    }
  }
  relative(state, watch);
}

// Heap in use, large blocks included.
std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_Memory(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t held = 0;
  std::size_t counted = 0;
  for (auto _ : state) {
    const std::size_t before = heapInUse();
    const TObjectFile file = readObjects(f.dat);
    const TSpriteUsage usage(file, kSprites);
    held = heapInUse() - before;
    counted = file.memoryBytes() + usage.memoryBytes();
    benchmark::DoNotOptimize(usage);
  }
  const double budget = 3.0 * static_cast<double>(f.datBytes) + 8.0 * kSprites;
  state.counters["MB_held"] = static_cast<double>(held) / 1e6;
  state.counters["MB_counted"] = static_cast<double>(counted) / 1e6;
  state.counters["MB_budget"] = budget / 1e6;
  state.counters["x_budget"] = static_cast<double>(held) / budget;
}

}  // namespace

// The references first, so that every later figure can be given against them.
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenSpr337k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadObjects)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReadObjectsDetected)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UsedBy)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReadObjectsAndUsedBy)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WriteBack)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
