// What Clone costs on 100,000 sprites of a loaded file of realistic art (about one in seven
// empty), made as the editor's Clone and a journal's replay make them (copySprite): the copies of
// sprites untouched since the load, and for comparison of sprites whose images were decoded for
// a change. Beside the time, the heap the copies take (B_per_copy, MB), and what a sprite of the
// loaded file takes beyond the file's own bytes (B_per_file_sprite): a clone of an untouched
// sprite should cost no more than a sprite of the file.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/QuietHost.h"
#include "core/spriteEdits.h"
#include "sprite/TSpriteFile.h"
#include "support/RealisticSprites.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kSprites = 100000;
constexpr std::int32_t kSignature = 0x57BBD603;

// What the heap hands out, large blocks it maps on its own included. The loaded file's bytes
// are mapped straight from the system and are not part of it.
std::size_t heapInUse() {
  const struct mallinfo2 heap = ::mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

struct Loaded {
  std::string path;
  tess::bench::QuietHost host;
  tess::TSpriteFile file{host};
  double bytesPerSprite = 0;

  Loaded() {
    const fs::path folder =
        fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    path = (folder / "tess-bench-clone.spr").string();
    {
      tess::bench::QuietHost quiet;
      tess::TSpriteFile made(quiet);
      for (std::int32_t id = 1; id <= kSprites; ++id) {
        made.Sprites.push_back(tess::bench::makeRealisticSprite(id));
        made.Sprites.back()->setID(id);
      }
      if (!made.save(path, kSignature, tess::TSprLayout{true, false})) std::abort();
    }
    ::malloc_trim(0);
    const std::size_t before = heapInUse();
    if (!file.load(path, tess::TSprLayout{true, false})) std::abort();
    bytesPerSprite = static_cast<double>(heapInUse() - before) / kSprites;
  }
  ~Loaded() { std::remove(path.c_str()); }
};

Loaded& loaded() {
  static Loaded instance;
  return instance;
}

// Times copies of every sprite of `file` and reports what they take.
void timeCopies(benchmark::State& state, const tess::TSpriteFile& file, double fileSprite) {
  double best = 0;
  double perCopy = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::malloc_trim(0);
    const std::size_t before = heapInUse();
    std::vector<std::unique_ptr<tess::TSprite>> copies;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    copies.reserve(file.Sprites.size());
    for (const auto& sprite : file.Sprites) copies.push_back(tess::copySprite(*sprite));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    perCopy = static_cast<double>(heapInUse() - before) / static_cast<double>(copies.size());
    if (best == 0 || seconds < best) best = seconds;
    copies.clear();
    state.ResumeTiming();
  }
  state.counters["best_ms"] = best * 1e3;
  state.counters["B_per_copy"] = perCopy;
  state.counters["MB"] = perCopy * static_cast<double>(file.Sprites.size()) / (1 << 20);
  state.counters["B_per_file_sprite"] = fileSprite;
}

void BM_CloneUntouched(benchmark::State& state) {
  Loaded& l = loaded();
  timeCopies(state, l.file, l.bytesPerSprite);
}

// The same sprites once each has been changed: every copy is an image of its own.
void BM_CloneChanged(benchmark::State& state) {
  Loaded& l = loaded();
  tess::bench::QuietHost host;
  tess::TSpriteFile changed(host);
  if (!changed.load(l.path, tess::TSprLayout{true, false})) std::abort();
  for (const auto& sprite : changed.Sprites) {
    if (!sprite->isDUmmy) static_cast<void>(sprite->editImage());
  }
  timeCopies(state, changed, l.bytesPerSprite);
}

BENCHMARK(BM_CloneUntouched)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CloneChanged)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
