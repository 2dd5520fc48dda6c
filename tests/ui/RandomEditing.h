#pragma once

// Editing at random through the editor's own history, the same from the same seed every time:
// the child of the journal kill test edits so until it is killed, and the test does the first
// steps of the same seed again in its own process to know what a recovery must give.
//
// Every draw comes from the seed and from the sprites and history as the steps left them, never
// from the clock, so step n is the same step in both processes.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bitmap/TBitmap32.h"
#include "core/spriteDocument.h"
#include "core/spriteEdits.h"
#include "core/versionCatalog.h"
#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"

namespace tess::testing {

// Files saved with a 32-bit count and pixels with alpha, so that every pixel a step makes, its
// alpha too, reaches the bytes a save writes.
inline TVersionInfo editingVersion() {
  TVersionInfo version;
  version.spriteSignature = 0x4A4B4C01;
  version.name = "Journal kill";
  version.sprite32 = true;
  version.alpha = true;
  return version;
}

// splitmix64: the same numbers on every system, unlike the standard distributions.
class TDraws {
 public:
  explicit TDraws(std::uint64_t seed) noexcept : FState(seed) {}

  std::uint64_t next() noexcept {
    std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n - 1.
  std::uint32_t below(std::uint32_t n) noexcept { return static_cast<std::uint32_t>(next() % n); }

 private:
  std::uint64_t FState;
};

// A 32x32 image of one of several kinds, so that the records a save writes differ in length and
// runs: short runs on transparency, opaque noise, a translucent gradient, or nothing visible.
inline std::unique_ptr<TBitmap32> randomImage(TDraws& draws) {
  auto image = std::make_unique<TBitmap32>();
  image->SetSizeAndFill(kSpriteSide, kSpriteSide, 0);
  TColor32* const pixels = image->FBits();
  const std::uint32_t kind = draws.below(12);
  if (kind == 0) return image;
  if (kind <= 5) {
    const std::uint32_t runs = 1 + draws.below(16);
    for (std::uint32_t run = 0; run < runs; ++run) {
      const std::uint32_t start = draws.below(1024);
      const std::uint32_t length = 1 + draws.below(40);
      const TColor32 colour = 0xFF000000u | static_cast<TColor32>(draws.next() & 0xFFFFFFu);
      for (std::uint32_t i = start; i < std::min<std::uint32_t>(start + length, 1024); ++i) {
        pixels[i] = colour;
      }
    }
  } else if (kind <= 8) {
    for (std::size_t i = 0; i < 1024; ++i) {
      pixels[i] = 0xFF000000u | static_cast<TColor32>(draws.next() & 0xFFFFFFu);
    }
  } else {
    const TColor32 colour = static_cast<TColor32>(draws.next() & 0xFFFFFFu);
    for (std::uint32_t i = 0; i < 1024; ++i) {
      pixels[i] = (((i % 32) * 8 + i / 32) & 0xFFu) << 24 | colour;
    }
  }
  return image;
}

// The sprites of a base file: images of every kind, every seventh sprite empty.
inline void fillBaseSprites(TSpriteFile& file, std::int32_t count, std::uint64_t seed) {
  TDraws draws(seed);
  file.Sprites.reserve(static_cast<std::size_t>(count));
  for (std::int32_t id = 1; id <= count; ++id) {
    std::unique_ptr<TSprite> sprite =
        id % 7 == 0 ? std::make_unique<TSprite>() : spriteWithImage(randomImage(draws));
    sprite->setID(id);
    file.Sprites.push_back(std::move(sprite));
  }
}

enum class TEditKind : std::uint8_t { Add, Replace, Clone, Clear, Undo, Redo };

// Steps as the editor's commands make them, pushed into `history` as they do: a few new images
// added, the images of a few sprites replaced, a few sprites cloned, the flags of a few toggled as
// Clear does, and undo and redo whenever there is something to undo or redo.
class TRandomEditing {
 public:
  TRandomEditing(TEditHistory& history, TSpriteDocument& document, std::uint64_t seed) noexcept
      : FHistory(history), FDocument(document), FDraws(seed) {}

  TEditKind step() {
    const std::uint32_t roll = FDraws.below(100);
    if (roll < 15 && FHistory.canUndo()) {
      FHistory.undo();
      return TEditKind::Undo;
    }
    if (roll >= 15 && roll < 25 && FHistory.canRedo()) {
      FHistory.redo();
      return TEditKind::Redo;
    }
    switch (FDraws.below(4)) {
      case 0:
        add();
        return TEditKind::Add;
      case 1:
        replace();
        return TEditKind::Replace;
      case 2:
        clone();
        return TEditKind::Clone;
      default:
        clear();
        return TEditKind::Clear;
    }
  }

 private:
  void add() {
    static constexpr const char* kVerbs[] = {"Add", "Import", "Paste"};
    std::vector<std::unique_ptr<TSprite>> sprites;
    const std::uint32_t count = 1 + FDraws.below(4);
    for (std::uint32_t i = 0; i < count; ++i)
      sprites.push_back(spriteWithImage(randomImage(FDraws)));
    FHistory.push(std::make_unique<TAppendSpritesCommand>(
        FDocument, std::move(sprites), TSelectionChange(), kVerbs[FDraws.below(3)]));
  }

  void replace() {
    std::vector<TReplaceImagesCommand::Swap> images;
    for (const std::int32_t id : someIds(1 + FDraws.below(5))) {
      images.emplace_back(id, TSpriteImage{randomImage(FDraws), false});
    }
    FHistory.push(
        std::make_unique<TReplaceImagesCommand>(FDocument, std::move(images), TSelectionChange()));
  }

  void clone() {
    std::vector<TCloneSpritesCommand::Source> sources;
    std::vector<std::unique_ptr<TSprite>> copies;
    for (const std::int32_t id : someIds(1 + FDraws.below(4))) {
      copies.push_back(TCloneSpritesCommand::copyOf(*FDocument.sprite(id)));
      sources.emplace_back(id);
    }
    FHistory.push(std::make_unique<TCloneSpritesCommand>(FDocument, std::move(sources),
                                                         std::move(copies), TSelectionChange()));
  }

  void clear() {
    std::vector<TFlagChange> flags;
    for (const std::int32_t id : someIds(1 + FDraws.below(8))) {
      flags.push_back({id, clearedFlag(*FDocument.sprite(id))});
    }
    FHistory.push(
        std::make_unique<TSetEmptyFlagsCommand>(FDocument, std::move(flags), TSelectionChange()));
  }

  // Distinct IDs of sprites that exist, as a selection gives them: half of them among the last
  // few sprites, which earlier steps added and later ones undo and redo.
  std::vector<std::int32_t> someIds(std::uint32_t wanted) {
    const auto count = static_cast<std::uint32_t>(FDocument.count());
    wanted = std::min(wanted, count);
    std::vector<std::int32_t> ids;
    while (ids.size() < wanted) {
      const std::uint32_t recent = std::min<std::uint32_t>(count, 24);
      const std::uint32_t index =
          FDraws.below(2) == 0 ? count - 1 - FDraws.below(recent) : FDraws.below(count);
      const auto id = static_cast<std::int32_t>(index + 1);
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  TEditHistory& FHistory;
  TSpriteDocument& FDocument;
  TDraws FDraws;
};

}  // namespace tess::testing
