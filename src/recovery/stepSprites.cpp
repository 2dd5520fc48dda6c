/*
 * Turns a document's sprites into journal step records and back, checks that a recorded step can
 * be replayed against the document as it stands, and rebuilds object files from their saved bytes.
 * Capturing reads the document's current sprites by ID or by position. It keeps a pixel copy only
 * of 32-by-32 images, along with the empty flag. Rebuilding turns those pixels back into bitmaps
 * and marks anything without pixels as empty. stepFits is the check made before a step is
 * replayed, and cloneCopies expects a step that has already passed it.
 */
#include "recovery/stepSprites.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <variant>

#include "core/spriteEdits.h"
#include "sprite/TSpriteFile.h"

namespace tess::recovery {

namespace {

// Empty pixels give no bitmap at all, which the callers below turn into an empty sprite; otherwise
// the pixels are copied as they stand into a fresh 32-by-32 bitmap.
std::unique_ptr<TBitmap32> bitmapOf(const TStepPixels& pixels) {
  if (pixels.empty()) return nullptr;
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSizeForOverwrite(32, 32);
  std::memcpy(bitmap->FBits(), pixels.data(), pixels.size() * sizeof(TColor32));
  return bitmap;
}

bool spriteFits(const TStepSprite& sprite, std::string& why) {
  // An empty sprite may come without pixels, since rebuilding marks it empty either way; only a
  // sprite recorded as having content must bring them.
  if (!sprite.empty && sprite.pixels.empty()) {
    why = "a sprite that is not empty has no image";
    return false;
  }
  // Any draw mode ordered above dmBlend is refused as unknown.
  if (sprite.drawMode > dmBlend) {
    why = "a sprite has an unknown draw mode";
    return false;
  }
  return true;
}

bool idFits(const TSpriteDocument& document, std::int32_t id, std::string& why) {
  // Existence is asked of the document itself, so an ID is good only for the sprites the document
  // holds at this moment.
  if (document.sprite(id) != nullptr) return true;
  why = "sprite " + std::to_string(id) + " does not exist";
  return false;
}

// Marks `id` (one that exists) as named by the step. A step that names a sprite twice has no
// undo that gives back what it found, since each entry would put back what the one before it
// left; the editor never writes one.
bool namedOnce(std::vector<bool>& named, std::int32_t id, std::string& why) {
  // For std::vector<bool>, auto yields the element's proxy, not a copy, so setting mark below
  // writes into named.
  auto mark = named[static_cast<std::size_t>(id)];
  if (mark) {
    why = "sprite " + std::to_string(id) + " is named twice";
    return false;
  }
  mark = true;
  return true;
}

}  // namespace

TStepSprite stepSpriteOf(const TSprite& sprite) {
  TStepSprite step;
  step.empty = sprite.isDUmmy;
  // The draw mode is not read from the sprite: every captured sprite is recorded as opaque.
  step.drawMode = dmOpaque;
  // Only an image of exactly kStepPixels pixels is kept; any other size leaves pixels empty, and
  // the step holds just the empty flag.
  if (const auto image = sprite.image(); image && image->pixelCount() == kStepPixels) {
    step.pixels.assign(image->FBits(), image->FBits() + kStepPixels);
  }
  return step;
}

std::unique_ptr<TSprite> spriteOfStep(const TStepSprite& step) {
  auto sprite = std::make_unique<TSprite>();
  sprite->setImage(bitmapOf(step.pixels));
  // A step without pixels always comes back empty, even when it was recorded as not empty.
  sprite->isDUmmy = step.empty || !sprite->hasImage();
  return sprite;
}

TSpriteImage imageOfStep(const TStepSprite& step) {
  TSpriteImage image;
  image.bitmap = bitmapOf(step.pixels);
  image.isDUmmy = step.empty || !image.bitmap;
  return image;
}

TAppendStep appendStepOfLast(const TSpriteDocument& document, std::size_t count, const char* verb) {
  TAppendStep step;
  step.verb = verb;
  const auto& sprites = document.file().Sprites;
  // Asking for more than there are takes them all: with 10 sprites, a count of 3 records indices 7
  // to 9, and a count of 20 records all 10.
  count = std::min(count, sprites.size());
  step.sprites.reserve(count);
  for (std::size_t i = sprites.size() - count; i < sprites.size(); ++i) {
    step.sprites.push_back(stepSpriteOf(*sprites[i]));
  }
  return step;
}

TReplaceStep replaceStepOf(const TSpriteDocument& document, std::span<const std::int32_t> ids) {
  TReplaceStep step;
  step.images.reserve(ids.size());
  for (const std::int32_t id : ids) {
    // IDs with no sprite are skipped, so the step may hold fewer entries than ids; an ID given
    // twice is recorded twice.
    if (const TSprite* const sprite = document.sprite(id)) {
      step.images.push_back({id, stepSpriteOf(*sprite)});
    }
  }
  return step;
}

TFlagsStep flagsStepOf(const TSpriteDocument& document, std::span<const std::int32_t> ids) {
  TFlagsStep step;
  step.flags.reserve(ids.size());
  for (const std::int32_t id : ids) {
    // Missing IDs are dropped in the same way; each entry keeps only the empty flag, not the
    // image.
    if (const TSprite* const sprite = document.sprite(id)) {
      step.flags.push_back({id, sprite->isDUmmy});
    }
  }
  return step;
}

TStepObjects stepObjectsOf(const std::string& path, const objects::TObjectFile& file) {
  TStepObjects step;
  step.path = path;
  const objects::TObjectLayout& layout = file.layout();
  step.family = static_cast<std::uint8_t>(layout.family);
  // The three layout switches are packed into bits 1, 2 and 4; extended together with frame
  // groups, for example, gives 5.
  step.options = static_cast<std::uint8_t>(
      (layout.extended ? 1 : 0) | (layout.frameDurations ? 2 : 0) | (layout.frameGroups ? 4 : 0));
  step.bytes = file.bytes();
  return step;
}

bool objectsOfStep(const TStepObjects& step, objects::TObjectFile& file, std::string& why) {
  // Only three option bits exist, so any value above 7 is refused, and family must index
  // kObjectFamilies.
  if (step.family >= objects::kObjectFamilyCount || step.options > 7) {
    why = "the object file has a layout there is none of";
    return false;
  }
  const objects::TObjectLayout layout{objects::kObjectFamilies[step.family],
                                      (step.options & 1) != 0, (step.options & 2) != 0,
                                      (step.options & 4) != 0};
  objects::TObjectReadError error;
  // The read fills `file`; on failure only a fixed reason is given, and the read error itself is
  // not passed on.
  if (!objects::readObjectBytes(step.bytes, layout, file, error)) {
    why = "the object file does not read";
    return false;
  }
  return true;
}

bool stepFits(const TSpriteDocument& document, const TJournalStep& step, std::string& why) {
  return std::visit(
      [&](const auto& s) {
        using Step = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<Step, TAppendStep>) {
          for (const TStepSprite& sprite : s.sprites) {
            if (!spriteFits(sprite, why)) return false;
          }
        } else if constexpr (std::is_same_v<Step, TCloneStep>) {
          for (const auto& source : s.sources) {
            if (!idFits(document, source.id, why)) return false;
            if (source.drawMode > dmBlend) {
              why = "a clone has an unknown draw mode";
              return false;
            }
          }
        } else if constexpr (std::is_same_v<Step, TReplaceStep>) {
          // One flag per possible ID, fresh for each step; an ID reaches namedOnce only after
          // idFits has passed, because the checks below stop at the first failure.
          std::vector<bool> named(document.count() + 1);
          for (const auto& image : s.images) {
            if (!idFits(document, image.id, why) || !namedOnce(named, image.id, why) ||
                !spriteFits(image.sprite, why)) {
              return false;
            }
          }
        } else if constexpr (std::is_same_v<Step, TFlagsStep>) {
          std::vector<bool> named(document.count() + 1);
          for (const auto& flag : s.flags) {
            if (!idFits(document, flag.id, why) || !namedOnce(named, flag.id, why)) return false;
          }
        } else if constexpr (std::is_same_v<Step, TRemoveStep>) {
          // Only the count is checked: taking out exactly as many sprites as the document holds
          // still fits.
          if (s.count > document.count()) {
            why = "more sprites are taken out than there are";
            return false;
          }
        } else if constexpr (std::is_same_v<Step, TObjectsStep>) {
          if (s.removed > document.count()) {
            why = "more sprites are taken out than there are";
            return false;
          }
          for (const TStepSprite& sprite : s.sprites) {
            if (!spriteFits(sprite, why)) return false;
          }
          // The object bytes are read into a throwaway file only to show that they read in their
          // layout; the result is dropped.
          objects::TObjectFile file;
          if (s.objects && !objectsOfStep(*s.objects, file, why)) return false;
        }
        // Alternatives with no branch above reach this line unchecked.
        return true;
      },
      step);
}

std::vector<std::unique_ptr<TSprite>> cloneCopies(const TSpriteDocument& document,
                                                  const TCloneStep& step) {
  std::vector<std::unique_ptr<TSprite>> copies;
  copies.reserve(step.sources.size());
  for (const auto& source : step.sources) {
    const TSprite* const sprite = document.sprite(source.id);
    // A missing source gives a fresh default sprite, so there is always one copy per source, in
    // order.
    copies.push_back(sprite ? copySprite(*sprite) : std::make_unique<TSprite>());
  }
  return copies;
}

}  // namespace tess::recovery
