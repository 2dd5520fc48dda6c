// Whole-pair work of tessaline-cli on a 10.98 pair of the size of the real one: the 10.98
// client's object file beside a sprite file of 337,000 sprites shaped like real art (more where
// the objects name more). Each command runs as a process, exactly as a script runs it.
//
// - compact, compact --dedupe and convert --to 9.60 --dat, best of 3, against a plain
//   read/write copy of both files with fsync, best of 3, in turns with them (x_copy; target at
//   most 1.5). Their peak memory against the files' size + 64 B a sprite + 64 MiB (x_bound;
//   target at most 1).
// - objects import of 1,000 objects with their sprites into the pair: once with sprites the
//   pair has already (the objects exported from it, as a round trip does), once with sprites
//   it lacks. Target: under a second (x_second).
//
// The files live in TESS_BENCH_DIR when it is set, otherwise in the system's folder for temporary
// files. The target compares with a copy flushed to the disk, so the folder should be on one: in
// memory (/dev/shm) a flush costs nothing, and the copy is then only the two passes over memory
// that the commands make too, which is a harder measure than the target's. TESS_BENCH_CLI names
// another tessaline-cli to measure, such as an older build.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/BenchTiming.h"
#include "../support/ChildProcess.h"
#include "../support/QuietHost.h"
#include "../support/RealisticSprites.h"
#include "objects/objectFile.h"
#include "objects/spriteUsage.h"
#include "sprite/TSprStreamWriter.h"
#include "sprite/TSpriteFile.h"

namespace {

using tess::bench::ProcessCost;
using tess::bench::runProcess;

constexpr tess::objects::TObjectLayout k1098{tess::objects::TObjectFamily::V1000, true, true, true};
constexpr tess::TSprLayout k1098Sprites{true, false};
constexpr std::int32_t kSprSignature = 0x57BBD603;
constexpr std::uint32_t kSprites = 337000;
constexpr int kRounds = 3;
// The objects imported: 1,000 items of the pair, exported first as a pair of their own, where
// they are items 100 to 1099.
constexpr const char* kExported = "3000-3999";
constexpr const char* kImported = "100-1099";

std::string tool() {
  if (const char* chosen = std::getenv("TESS_BENCH_CLI")) return chosen;
  return TESS_CLI_PATH;
}

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : FFd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  int get() const { return FFd; }

 private:
  int FFd;
};

// Copies `from` to a new file `to` through a buffer, as a plain copy does, and flushes it to
// the disk.
void copyWithFsync(const std::string& from, const std::string& to) {
  const Descriptor in(::open(from.c_str(), O_RDONLY));
  ::unlink(to.c_str());
  const Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (in.get() < 0 || out.get() < 0) throw std::runtime_error("cannot copy " + from);
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0) throw std::runtime_error("cannot read " + from);
    if (got == 0) break;
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote =
          ::write(out.get(), buffer.data() + put, static_cast<std::size_t>(got - put));
      if (wrote <= 0) throw std::runtime_error("cannot write " + to);
      put += wrote;
    }
  }
  if (::fsync(out.get()) != 0) throw std::runtime_error("cannot flush " + to);
}

std::string folderOnDisk() {
  if (const char* chosen = std::getenv("TESS_BENCH_DIR")) return chosen;
  return std::filesystem::temp_directory_path().string();
}

struct Pair {
  std::string folder = folderOnDisk();
  std::string spr = folder + "/tess-bench-pair.spr";
  std::string dat = folder + "/tess-bench-pair.dat";
  std::string outSpr = folder + "/tess-bench-pair-out.spr";
  std::string outDat = folder + "/tess-bench-pair-out.dat";
  std::string copySpr = folder + "/tess-bench-pair-copy.spr";
  std::string copyDat = folder + "/tess-bench-pair-copy.dat";
  // The imported objects: exported from the pair, and the same with every colour changed.
  std::string someSpr = folder + "/tess-bench-pair-some.spr";
  std::string someDat = folder + "/tess-bench-pair-some.dat";
  std::string otherSpr = folder + "/tess-bench-pair-other.spr";
  std::uint32_t sprites = kSprites;
  std::uintmax_t bytes = 0;

  Pair() {
    std::vector<std::uint8_t> objectBytes;
    std::string reason;
    const std::string real = std::string(TESS_TESTDATA_DIR) + "/dat/1098-Tibia.dat";
    if (!tess::objects::readFileBytes(real, objectBytes, reason)) {
      throw std::runtime_error(real + ": " + reason);
    }
    copyWithFsync(real, dat);
    tess::objects::TObjectFile objects;
    tess::objects::TObjectReadError error;
    if (!tess::objects::readObjectBytes(std::move(objectBytes), k1098, objects, error)) {
      throw std::runtime_error(real + ": " + error.text());
    }
    // Every sprite the objects name is in the file.
    sprites = std::max(kSprites, tess::objects::summarizeReferences(objects).highestId);
    const auto produce = [&](tess::TSprStreamWriter& writer) {
      for (std::uint32_t id = 1; id <= sprites; ++id) {
        writer.add(*tess::bench::makeRealisticSprite(static_cast<std::int32_t>(id)));
      }
    };
    if (!tess::writeSprFileStreamed(spr, kSprSignature, k1098Sprites, sprites,
                                    tess::TSprSavedAlpha::Opaque, produce, reason)) {
      throw std::runtime_error("cannot write " + spr + ": " + reason);
    }
    bytes = std::filesystem::file_size(spr) + std::filesystem::file_size(dat);
    runProcess(tool(), {"objects", "export", spr, dat, someSpr, someDat, "--items", kExported,
                        "--to", "10.98", "--force", "--quiet"});
    recolour(someSpr, otherSpr);
  }
  ~Pair() {
    for (const std::string& path :
         {spr, dat, outSpr, outDat, copySpr, copyDat, someSpr, someDat, otherSpr}) {
      std::remove(path.c_str());
    }
  }

  // `from` with every colour changed: sprites no sprite of the pair equals.
  static void recolour(const std::string& from, const std::string& to) {
    tess::bench::QuietHost host;
    tess::TSpriteFile file(host);
    if (!file.load(from, k1098Sprites)) throw std::runtime_error(file.errorString());
    for (const auto& sprite : file.Sprites) {
      tess::TBitmap32* const image = sprite->isDUmmy ? nullptr : sprite->editImage();
      if (!image) continue;
      for (std::size_t i = 0; i < image->pixelCount(); ++i) image->FBits()[i] ^= 0x5A5A5Au;
    }
    if (!file.save(to, kSprSignature, k1098Sprites)) throw std::runtime_error(file.errorString());
  }

  void copy() const {
    copyWithFsync(spr, copySpr);
    copyWithFsync(dat, copyDat);
  }
};

Pair& pair() {
  static Pair made;
  return made;
}

// The fastest of the runs, and the highest peak memory.
struct Best {
  double wall = 0;
  double cpu = 0;
  std::size_t peakBytes = 0;

  void add(const ProcessCost& run) {
    if (wall == 0 || run.wall < wall) wall = run.wall;
    if (cpu == 0 || run.cpu < cpu) cpu = run.cpu;
    peakBytes = std::max(peakBytes, run.peakBytes);
  }
};

constexpr double kMiB = 1024.0 * 1024.0;

// A whole-pair command in turns with the copy of both files, best of 3 each.
void againstCopy(benchmark::State& state, const std::vector<std::string>& words) {
  const Pair& p = pair();
  Best command;
  tess::bench::Stopwatch copy;
  for (auto _ : state) {
    copy.time([&] { p.copy(); });
    command.add(runProcess(tool(), words));
  }
  const double bound = static_cast<double>(p.bytes) + 64.0 * p.sprites + 64 * kMiB;
  state.counters["ms"] = command.wall * 1e3;
  state.counters["cpu_ms"] = command.cpu * 1e3;
  state.counters["copy_ms"] = copy.wall * 1e3;
  state.counters["x_copy"] = command.wall / copy.wall;
  state.counters["peak_MiB"] = static_cast<double>(command.peakBytes) / kMiB;
  state.counters["bound_MiB"] = bound / kMiB;
  state.counters["x_bound"] = static_cast<double>(command.peakBytes) / bound;
}

void BM_Compact(benchmark::State& state) {
  const Pair& p = pair();
  againstCopy(state, {"compact", p.spr, p.dat, p.outSpr, p.outDat, "--force", "--quiet"});
}
BENCHMARK(BM_Compact)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_CompactDedupe(benchmark::State& state) {
  const Pair& p = pair();
  againstCopy(state,
              {"compact", p.spr, p.dat, p.outSpr, p.outDat, "--dedupe", "--force", "--quiet"});
}
BENCHMARK(BM_CompactDedupe)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_ConvertTo960(benchmark::State& state) {
  const Pair& p = pair();
  againstCopy(state, {"convert", p.spr, p.outSpr, "--to", "9.60", "--dat", p.dat, p.outDat,
                      "--force", "--quiet"});
}
BENCHMARK(BM_ConvertTo960)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// objects import of the 1,000 items from `fromSpr` into the pair, written beside it.
void importing(benchmark::State& state, const std::string& fromSpr) {
  const Pair& p = pair();
  Best run;
  for (auto _ : state) {
    run.add(runProcess(tool(), {"objects", "import", p.spr, p.dat, fromSpr, p.someDat, "--items",
                                kImported, "--out", p.outSpr, p.outDat, "--force", "--quiet"}));
  }
  state.counters["ms"] = run.wall * 1e3;
  state.counters["cpu_ms"] = run.cpu * 1e3;
  state.counters["x_second"] = run.wall;
  state.counters["peak_MiB"] = static_cast<double>(run.peakBytes) / kMiB;
}

// Every sprite of the objects is found in the pair.
void BM_ImportFound(benchmark::State& state) { importing(state, pair().someSpr); }
BENCHMARK(BM_ImportFound)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// No sprite of the objects is in the pair: each is looked for and appended.
void BM_ImportNew(benchmark::State& state) { importing(state, pair().otherSpr); }
BENCHMARK(BM_ImportNew)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

}  // namespace

BENCHMARK_MAIN();
