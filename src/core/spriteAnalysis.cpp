#include "core/spriteAnalysis.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "core/spriteEdits.h"

namespace tess {

namespace {

constexpr std::size_t kPixels = kSpriteSide * kSpriteSide;

// A transparent pixel keeps no colour.
inline std::uint32_t canonical(std::uint32_t pixel) noexcept {
  return (pixel >> 24) != 0 ? pixel : 0;
}

bool sameImage(const TColor32* a, const TColor32* b) noexcept {
  if (std::memcmp(a, b, kPixels * sizeof(TColor32)) == 0) return true;
  for (std::size_t i = 0; i < kPixels; ++i) {
    if (canonical(a[i]) != canonical(b[i])) return false;
  }
  return true;
}

// The image a sprite shows, when it is a 32x32 one; held by the caller while it looks at it.
std::shared_ptr<const TBitmap32> imageOf(const TSprite& sprite) {
  if (sprite.isDUmmy) return nullptr;
  std::shared_ptr<const TBitmap32> image = sprite.image();
  if (!image || image->Width() != kSpriteSide || image->Height() != kSpriteSide) return nullptr;
  return image;
}

bool transparentOnly(const TColor32* pixels) noexcept {
  return std::all_of(pixels, pixels + kPixels, [](TColor32 pixel) { return AlphaOf(pixel) == 0; });
}

// Below this many sprites, hashing on one thread costs less than starting others.
constexpr std::size_t kHashAloneBelow = 8192;

// pixelHash of every sprite that shows something (0 for the others), the list cut into as many
// runs of neighbours as there are cores: hashing reads every coloured pixel of the file, which is
// most of what looking for duplicates costs.
std::vector<std::uint64_t> hashesOf(std::span<const std::unique_ptr<TSprite>> sprites,
                                    const std::vector<bool>* among) {
  std::vector<std::uint64_t> hashes(sprites.size(), 0);
  const auto hashRun = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      if (among && !(*among)[k]) continue;
      if (sprites[k] && !sprites[k]->isDUmmy) hashes[k] = pixelHash(*sprites[k]);
    }
  };
  const std::size_t cores = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  const std::size_t parts = sprites.size() < kHashAloneBelow ? 1 : cores;
  const std::size_t step = (sprites.size() + parts - 1) / parts;
  std::vector<std::exception_ptr> failures(parts);
  {
    std::vector<std::jthread> helpers;
    std::size_t from = step;
    for (std::size_t part = 1; part < parts && from < sprites.size(); ++part, from += step) {
      const std::size_t to = std::min(sprites.size(), from + step);
      try {
        helpers.emplace_back([&, part, from, to] {
          try {
            hashRun(from, to);
          } catch (...) {
            failures[part] = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
        // No thread to be had: this one hashes the rest, which only takes longer.
        hashRun(from, sprites.size());
        break;
      }
    }
    hashRun(0, std::min(step, sprites.size()));
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return hashes;
}

// findDuplicates among the sprites `among` marks, or among all of them without it.
TDuplicateGroups duplicatesAmong(std::span<const std::unique_ptr<TSprite>> sprites,
                                 const std::vector<bool>* among) {
  constexpr std::uint32_t kNone = UINT32_MAX;
  // Distinct images so far, how many sprites show each, and the image each sprite shows. An open
  // table of hashes leads to the images; images with the same hash lie further along it.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t image = kNone;
  };
  std::size_t capacity = 16;
  while (capacity < 2 * sprites.size()) capacity *= 2;
  std::vector<Slot> table(capacity);
  const std::size_t mask = capacity - 1;
  // Each distinct image by the first sprite that shows it. Sprites that keep their records are
  // hashed from them, and decoded only to be compared with another of the same hash: looking
  // through a whole file neither decodes every sprite nor holds every image.
  std::vector<std::uint32_t> firstShowing;
  std::vector<std::uint32_t> members;
  std::vector<std::uint32_t> imageOfSprite(sprites.size(), kNone);
  const std::vector<std::uint64_t> hashes = hashesOf(sprites, among);
  for (std::size_t k = 0; k < sprites.size(); ++k) {
    if (!sprites[k] || sprites[k]->isDUmmy || (among && !(*among)[k])) continue;
    const TSprite& sprite = *sprites[k];
    const std::uint64_t hash = hashes[k];
    // An image of transparent pixels only is saved as an empty sprite, so it counts as one.
    if (hash == 0 && showsNothing(sprite)) continue;
    std::size_t at = static_cast<std::size_t>(hash ^ hash >> 32) & mask;
    while (
        table[at].image != kNone &&
        (table[at].hash != hash || !samePixels(*sprites[firstShowing[table[at].image]], sprite))) {
      at = (at + 1) & mask;
    }
    if (table[at].image == kNone) {
      table[at] = {hash, static_cast<std::uint32_t>(firstShowing.size())};
      firstShowing.push_back(static_cast<std::uint32_t>(k));
      members.push_back(0);
    }
    ++members[table[at].image];
    imageOfSprite[k] = table[at].image;
  }

  // The groups in the order of their first member, each in ID order.
  std::vector<std::uint32_t> groupOfImage(firstShowing.size(), kNone);
  TDuplicateGroups groups;
  for (std::size_t k = 0; k < sprites.size(); ++k) {
    const std::uint32_t image = imageOfSprite[k];
    if (image == kNone || members[image] < 2) continue;
    if (groupOfImage[image] == kNone) {
      groupOfImage[image] = static_cast<std::uint32_t>(groups.size());
      groups.emplace_back().reserve(members[image]);
    }
    groups[groupOfImage[image]].push_back(sprites[k]->ID());
  }
  return groups;
}

}  // namespace

bool showsNothing(const TSprite& sprite) {
  const std::shared_ptr<const TBitmap32> image = imageOf(sprite);
  return !image || transparentOnly(image->FBits());
}

bool samePixels(const TSprite& a, const TSprite& b) {
  // Two shown sprites that kept records with the same bytes, in the same pixel size, show the
  // same picture without decoding either.
  if (!a.isDUmmy && !b.isDUmmy) {
    const TRecordView left = a.recordView();
    const TRecordView right = b.recordView();
    if (left && right && left.records->layout().alpha == right.records->layout().alpha) {
      const std::span<const std::uint8_t> x = left.records->record(left.at);
      const std::span<const std::uint8_t> y = right.records->record(right.at);
      // The colour key differs between writers and says nothing about the pixels.
      if (x.size() == y.size() && std::equal(x.begin() + 3, x.end(), y.begin() + 3)) return true;
    }
  }
  const std::shared_ptr<const TBitmap32> left = imageOf(a);
  const std::shared_ptr<const TBitmap32> right = imageOf(b);
  const bool aBlank = !left || transparentOnly(left->FBits());
  const bool bBlank = !right || transparentOnly(right->FBits());
  if (aBlank || bBlank) return aBlank == bBlank;
  return sameImage(left->FBits(), right->FBits());
}

TPartialAlpha countPartialAlpha(std::span<const std::unique_ptr<TSprite>> sprites) {
  TPartialAlpha found;
  for (const auto& sprite : sprites) {
    const std::shared_ptr<const TBitmap32> image = sprite ? imageOf(*sprite) : nullptr;
    if (!image) continue;
    const TColor32* const pixels = image->FBits();
    const auto partial =
        static_cast<std::size_t>(std::count_if(pixels, pixels + kPixels, [](TColor32 pixel) {
          const std::uint32_t alpha = AlphaOf(pixel);
          return alpha != 0 && alpha != 255;
        }));
    found.pixels += partial;
    found.sprites += partial > 0 ? 1 : 0;
  }
  return found;
}

TDuplicateGroups findDuplicates(std::span<const std::unique_ptr<TSprite>> sprites) {
  return duplicatesAmong(sprites, nullptr);
}

TDuplicateGroups findDuplicates(std::span<const std::unique_ptr<TSprite>> sprites,
                                const std::vector<bool>& among) {
  if (among.size() != sprites.size()) {
    throw std::invalid_argument("findDuplicates: one flag for each sprite is needed");
  }
  return duplicatesAmong(sprites, &among);
}

}  // namespace tess
