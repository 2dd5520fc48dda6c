// The process the big-file test starts. It bounds its own address space before it loads
// anything, works through a file of millions of sprites as the editor would, and says how far
// its memory rose at each stage, so that a stage that holds more than it should fails here, in
// a process of its own, and is named.
//
//   tess_big_file_child <file> <saved copy> <converted copy> <count> <address space bytes>
//
// <file> holds <count> sprites of the client art of ClientArt.h with a 32-bit count and no
// alpha. For each stage,
// as soon as it ends, one line:
//
//   step <name> <1 when its checks held, else 0> <VmHWM> <VmPeak> <VmRSS> <VmSize> <ms>
//
// the four sizes in KiB from /proc/self/status. VmHWM is reset at the start of every stage, so
// it is that stage's resident peak; VmPeak only ever rises. A stage that cannot go on writes
// "fail <name> ..." instead, with the reason and the peaks so far, and the program ends.
//
// Exit 0 when every stage ran and every check held, 1 when a check failed, 2 when a stage could
// not go on (a load or a save failed, memory ran out), 3 when the bound could not be set or is
// not in force, 64 on wrong arguments.

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ClientArt.h"
#include "SaveFixture.h"
#include "sprite/TSpriteFile.h"
#include "support/FakeHost.h"

namespace {

using tess::TBitmap32;
using tess::TColor32;
using tess::TSprite;
using tess::TSpriteFile;
using tess::testing::ArtShape;

constexpr int kEdits = 1000;
// What a view of the sprite list holds at once: a full-screen grid of sprites.
constexpr std::size_t kScreenful = 512;
// Every this many sprites, a whole image is compared rather than a few of its pixels.
constexpr std::int32_t kWholeImageEvery = 997;

// The sprites the editing stage changes in a file of `count`: spread over the whole file, none
// of them empty.
class Edits {
 public:
  explicit Edits(std::int32_t count) : FSpacing(count / kEdits) {}

  std::int32_t id(int edit) const {
    std::int32_t found = 1 + edit * FSpacing;
    while (tess::testing::artShape(found).kind == ArtShape::Kind::Empty) ++found;
    return found;
  }
  bool edited(std::int32_t sprite) const {
    const std::int32_t edit = (sprite - 1) / FSpacing;
    return edit < kEdits && id(edit) == sprite;
  }

 private:
  const std::int32_t FSpacing;
};

long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
      return std::strtol(line.c_str() + length + 1, nullptr, 10);
  }
  return -1;
}

// The stage running, which a failure names.
const char* runningStage = "-";

[[noreturn]] void failStage(const std::string& reason) {
  std::printf("fail %s (VmHWM %ld KiB, VmPeak %ld KiB, VmSize %ld KiB): %s\n", runningStage,
              statusKiB("VmHWM"), statusKiB("VmPeak"), statusKiB("VmSize"), reason.c_str());
  std::fflush(stdout);
  std::exit(2);
}

// Starts a stage: its resident peak is measured from here.
void resetResidentPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

class Stage {
 public:
  explicit Stage(const char* name) : FName(name), FStarted(Clock::now()) {
    runningStage = name;
    resetResidentPeak();
  }

  // A check that failed is told on stderr, the first few of a kind only.
  void check(bool held, const char* what, std::int32_t id) {
    if (held) return;
    if (FFailures++ < 10) std::fprintf(stderr, "%s: %s (sprite %d)\n", FName, what, id);
  }

  // The stage's line; false when one of its checks failed.
  bool report() const {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - FStarted).count();
    std::printf("step %s %d %ld %ld %ld %ld %lld\n", FName, FFailures == 0 ? 1 : 0,
                statusKiB("VmHWM"), statusKiB("VmPeak"), statusKiB("VmRSS"), statusKiB("VmSize"),
                static_cast<long long>(ms));
    std::fflush(stdout);
    return FFailures == 0;
  }

 private:
  using Clock = std::chrono::steady_clock;
  const char* FName;
  Clock::time_point FStarted;
  int FFailures = 0;
};

// Whether `image` is sprite `id` as written or, given `edits`, as they left it.
bool sameImage(const TBitmap32& image, std::int32_t id, const Edits* edits) {
  std::array<TColor32, 1024> expected{};
  tess::testing::drawArt(id, expected.data());
  if (edits && edits->edited(id)) tess::testing::applyArtEdit(id, expected.data());
  return image.Width() == 32 && image.Height() == 32 &&
         std::memcmp(image.FBits(), expected.data(), sizeof expected) == 0;
}

// Every sprite is empty exactly where it was written empty; the edited ones, and every
// kWholeImageEvery-th one besides, show exactly the pixels they should.
void checkReopened(Stage& stage, const TSpriteFile& file, std::int32_t count, const Edits& edits) {
  stage.check(file.Sprites.size() == static_cast<std::size_t>(count), "wrong count", 0);
  stage.check(file.signature == tess::testing::kNewSignature, "wrong signature", 0);
  if (file.Sprites.size() != static_cast<std::size_t>(count)) return;
  for (std::int32_t id = 1; id <= count; ++id) {
    const TSprite& sprite = *file.Sprites[static_cast<std::size_t>(id) - 1];
    const bool empty = tess::testing::artShape(id).kind == ArtShape::Kind::Empty;
    stage.check(sprite.isDUmmy == empty, "empty where it was not, or the other way", id);
    if (empty || !(edits.edited(id) || id % kWholeImageEvery == 0)) continue;
    const std::shared_ptr<const TBitmap32> image = sprite.image();
    stage.check(image && sameImage(*image, id, &edits), "pixels differ", id);
  }
}

// The bound is in force: a mapping as large as the whole bound is refused.
bool boundInForce(std::uint64_t bytes) {
  void* const block = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return true;
  ::munmap(block, bytes);
  return false;
}

int run(const std::string& path, const std::string& savedPath, const std::string& convertedPath,
        std::int32_t count) {
  const Edits edits(count);
  tess::testing::FakeHost host;
  TSpriteFile file(host);
  bool held = true;
  // What the program itself takes, before any sprite.
  held = Stage("start").report() && held;
  {
    Stage stage("open");
    if (!file.load(path, tess::TSprLayout{true, false})) failStage(file.errorString());
    stage.check(file.Sprites.size() == static_cast<std::size_t>(count), "wrong count", 0);
    held = stage.report() && held;
    if (file.Sprites.size() != static_cast<std::size_t>(count)) return 1;
  }
  {
    // As a view scrolling from the first sprite to the last: it asks each sprite for its image
    // and keeps those on screen, letting go of the one that scrolls out.
    Stage stage("scroll");
    std::vector<std::shared_ptr<const TBitmap32>> screen(kScreenful);
    for (std::int32_t id = 1; id <= count; ++id) {
      const TSprite& sprite = *file.Sprites[static_cast<std::size_t>(id) - 1];
      const ArtShape shape = tess::testing::artShape(id);
      std::shared_ptr<const TBitmap32> image = sprite.image();
      if (shape.kind == ArtShape::Kind::Empty) {
        stage.check(sprite.isDUmmy && !image, "an empty sprite shows an image", id);
      } else if (!image || image->Width() != 32 || image->Height() != 32) {
        stage.check(false, "no 32x32 image", id);
      } else if (id % kWholeImageEvery == 0) {
        stage.check(sameImage(*image, id, nullptr), "pixels differ", id);
      } else {
        // A coloured pixel where there is one, and two anywhere.
        const auto u = static_cast<std::uint32_t>(id);
        const int x[3] = {shape.centre, static_cast<int>(tess::testing::artHash(u, 7) % 32),
                          static_cast<int>(tess::testing::artHash(u, 8) % 32)};
        const int y[3] = {(shape.top + shape.bottom) / 2,
                          static_cast<int>(tess::testing::artHash(u, 9) % 32),
                          static_cast<int>(tess::testing::artHash(u, 10) % 32)};
        for (int i = 0; i < 3; ++i) {
          stage.check(image->GetPixel(x[i], y[i]) == tess::testing::artPixel(id, x[i], y[i]),
                      "a pixel differs", id);
        }
      }
      screen[static_cast<std::size_t>(id) % kScreenful] = std::move(image);
    }
    stage.check(file.records()->cachedBytes() <= file.records()->cacheLimit(),
                "the image cache outgrew its bound", 0);
    held = stage.report() && held;
  }
  {
    Stage stage("edit");
    for (int edit = 0; edit < kEdits; ++edit) {
      const std::int32_t id = edits.id(edit);
      TBitmap32* const image = file.GetSpriteByID(id)->editImage();
      stage.check(image != nullptr, "no image to edit", id);
      if (image == nullptr) continue;
      tess::testing::applyArtEdit(id, image->FBits());
      file.noteInPlaceEdit();
    }
    held = stage.report() && held;
  }
  {
    Stage stage("save");
    if (!file.save(savedPath, tess::testing::kNewSignature, tess::TSprLayout{true, false}))
      failStage(file.errorString());
    held = stage.report() && held;
  }
  {
    Stage stage("convert");
    if (!file.save(convertedPath, tess::testing::kNewSignature, tess::TSprLayout{true, true}))
      failStage(file.errorString());
    held = stage.report() && held;
  }
  // Each copy is opened with nothing else open: a load keeps the open sprites until the new ones
  // are ready, so opening one file over another holds both.
  {
    Stage stage("reopen-saved");
    file.clear();
    if (!file.load(savedPath, tess::TSprLayout{true, false})) failStage(file.errorString());
    checkReopened(stage, file, count, edits);
    held = stage.report() && held;
  }
  {
    Stage stage("open-converted");
    file.clear();
    if (!file.load(convertedPath, tess::TSprLayout{true, true})) failStage(file.errorString());
    checkReopened(stage, file, count, edits);
    held = stage.report() && held;
  }
  return held ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t count = argc == 6 ? std::atoi(argv[4]) : 0;
  if (count < kEdits) {
    std::fprintf(stderr, "usage: see the top of big_file_child.cpp\n");
    return 64;
  }
  // The bound counts address space, and the C library reserves 64 MiB of it for the heap of
  // each further thread that frees memory (a load reads on a second thread), reservations that
  // cost no memory: with one heap for all threads, what the bound meets is what is used.
  ::mallopt(M_ARENA_MAX, 1);
  // Before anything is loaded: what the stages allocate all counts against the bound.
  const std::uint64_t bound = std::strtoull(argv[5], nullptr, 10);
  const rlimit limit{static_cast<rlim_t>(bound), static_cast<rlim_t>(bound)};
  if (bound == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0 || !boundInForce(bound)) return 3;
  try {
    return run(argv[1], argv[2], argv[3], count);
  } catch (const std::bad_alloc&) {
    failStage("out of memory outside a load or a save");
  } catch (const std::exception& error) {
    failStage(error.what());
  }
}
