/*
 * Converts between the document's sprites and the journal's step records, checks that a decoded
 * step fits the current sprite list, and plays steps back. TStepReplay checks each step with
 * stepFits, turns it into an Entry and applies it through the document's operations. It keeps a
 * linear undo history in which each Entry holds whatever its last flip took out. playJournal feeds
 * any such player from the journal reader, and journalSprites uses it to collect sprites without
 * any document.
 */
#include "core/recoverySteps.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/spriteEdits.h"
#include "sprite/TSpriteFile.h"

namespace tess {

namespace rec = recovery;

namespace {

// Returns nullptr unless the vector holds exactly kStepPixels values, so a step with no pixels or
// the wrong number of them yields no image; otherwise the values are copied bit for bit into a new
// 32x32 bitmap.
std::unique_ptr<TBitmap32> bitmapOf(const std::vector<std::uint32_t>& pixels) {
  if (pixels.size() != rec::kStepPixels) return nullptr;
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSizeForOverwrite(32, 32);
  std::memcpy(bitmap->FBits(), pixels.data(), pixels.size() * sizeof(TColor32));
  return bitmap;
}

// A step sprite fits when it is empty or carries pixels, and its draw mode is no greater than
// dmBlend.
bool spriteFits(const rec::TStepSprite& sprite, std::string& why) {
  if (!sprite.empty && sprite.pixels.empty()) {
    why = "a sprite that is not empty has no image";
    return false;
  }
  if (sprite.drawMode > dmBlend) {
    why = "a sprite has an unknown draw mode";
    return false;
  }
  return true;
}

bool idFits(const TSpriteDocument& document, std::int32_t id, std::string& why) {
  if (document.sprite(id) != nullptr) return true;
  why = "sprite " + std::to_string(id) + " does not exist";
  return false;
}

// Marks `id` (one that exists) as named by the step. A step that names a sprite twice has no
// undo that gives back what it found, since each entry would put back what the one before it
// left; the editor never writes one.
bool namedOnce(std::vector<bool>& named, std::int32_t id, std::string& why) {
  // With std::vector<bool>, auto yields a reference proxy, so assigning to mark writes into
  // `named`. The index is in range because callers run idFits first and size the vector at count()
  // + 1 for the 1-based IDs.
  auto mark = named[static_cast<std::size_t>(id)];
  if (mark) {
    why = "sprite " + std::to_string(id) + " is named twice";
    return false;
  }
  mark = true;
  return true;
}

}  // namespace

rec::TStepSprite stepSpriteOf(const TSprite& sprite) {
  rec::TStepSprite step;
  // Draw mode is always recorded as dmOpaque, and pixels are copied only when the image has
  // exactly kStepPixels pixels, so any other image leaves `pixels` empty.
  step.empty = sprite.isDUmmy;
  step.drawMode = dmOpaque;
  if (const auto image = sprite.image(); image && image->pixelCount() == rec::kStepPixels) {
    step.pixels.assign(image->FBits(), image->FBits() + rec::kStepPixels);
  }
  return step;
}

std::unique_ptr<TSprite> spriteOfStep(const rec::TStepSprite& step) {
  auto sprite = std::make_unique<TSprite>();
  sprite->setImage(bitmapOf(step.pixels));
  // The sprite is empty when the step says so or when bitmapOf gave no image.
  sprite->isDUmmy = step.empty || !sprite->hasImage();
  return sprite;
}

TSpriteImage imageOfStep(const rec::TStepSprite& step) {
  TSpriteImage image;
  image.bitmap = bitmapOf(step.pixels);
  image.isDUmmy = step.empty || !image.bitmap;
  return image;
}

rec::TAppendStep appendStepOfLast(const TSpriteDocument& document, std::size_t count,
                                  const char* verb) {
  rec::TAppendStep step;
  step.verb = verb;
  const auto& sprites = document.file().Sprites;
  // Clamped to the list size: with 10 sprites and count 3, the loop copies indices 7 to 9, the
  // sprites with IDs 8 to 10.
  count = std::min(count, sprites.size());
  step.sprites.reserve(count);
  for (std::size_t i = sprites.size() - count; i < sprites.size(); ++i) {
    step.sprites.push_back(stepSpriteOf(*sprites[i]));
  }
  return step;
}

rec::TReplaceStep replaceStepOf(const TSpriteDocument& document,
                                std::span<const std::int32_t> ids) {
  rec::TReplaceStep step;
  step.images.reserve(ids.size());
  // IDs with no sprite are skipped, so the step may hold fewer entries than `ids`.
  for (const std::int32_t id : ids) {
    if (const TSprite* const sprite = document.sprite(id)) {
      step.images.push_back({id, stepSpriteOf(*sprite)});
    }
  }
  return step;
}

rec::TFlagsStep flagsStepOf(const TSpriteDocument& document, std::span<const std::int32_t> ids) {
  rec::TFlagsStep step;
  step.flags.reserve(ids.size());
  for (const std::int32_t id : ids) {
    if (const TSprite* const sprite = document.sprite(id)) {
      step.flags.push_back({id, sprite->isDUmmy});
    }
  }
  return step;
}

bool stepFits(const TSpriteDocument& document, const rec::TJournalStep& step, std::string& why) {
  return std::visit(
      [&](const auto& s) {
        using Step = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<Step, rec::TAppendStep>) {
          for (const rec::TStepSprite& sprite : s.sprites) {
            if (!spriteFits(sprite, why)) return false;
          }
        } else if constexpr (std::is_same_v<Step, rec::TCloneStep>) {
          for (const auto& source : s.sources) {
            if (!idFits(document, source.id, why)) return false;
            if (source.drawMode > dmBlend) {
              why = "a clone has an unknown draw mode";
              return false;
            }
          }
        } else if constexpr (std::is_same_v<Step, rec::TReplaceStep>) {
          // The || chain stops at the first failure, so `why` holds that check's reason.
          std::vector<bool> named(document.count() + 1);
          for (const auto& image : s.images) {
            if (!idFits(document, image.id, why) || !namedOnce(named, image.id, why) ||
                !spriteFits(image.sprite, why)) {
              return false;
            }
          }
        } else if constexpr (std::is_same_v<Step, rec::TFlagsStep>) {
          std::vector<bool> named(document.count() + 1);
          for (const auto& flag : s.flags) {
            if (!idFits(document, flag.id, why) || !namedOnce(named, flag.id, why)) return false;
          }
        } else if constexpr (std::is_same_v<Step, rec::TRemoveStep>) {
          if (s.count > document.count()) {
            why = "more sprites are taken out than there are";
            return false;
          }
        }
        // Undo and Redo match no branch and reach this line.
        return true;
      },
      step);
}

std::vector<std::unique_ptr<TSprite>> cloneCopies(const TSpriteDocument& document,
                                                  const rec::TCloneStep& step) {
  std::vector<std::unique_ptr<TSprite>> copies;
  copies.reserve(step.sources.size());
  for (const auto& source : step.sources) {
    const TSprite* const sprite = document.sprite(source.id);
    // A source that no longer exists becomes a default sprite, keeping one copy per source so the
    // count matches entry.count in apply.
    copies.push_back(sprite ? copySprite(*sprite) : std::make_unique<TSprite>());
  }
  return copies;
}

// One step as the replay's history keeps it, the way the editor's steps keep it.
struct TStepReplay::Entry {
  // Appended and Removed use count and taken, Swapped uses images and Flagged uses flags; Clone
  // steps are stored as Appended.
  enum class Kind : std::uint8_t { Appended, Removed, Swapped, Flagged };
  Kind kind = Kind::Appended;
  std::size_t count = 0;
  // The sprites appended or taken out, while they are not in the list.
  std::vector<std::unique_ptr<TSprite>> taken;
  std::vector<std::pair<std::int32_t, TSpriteImage>> images;
  std::vector<TFlagChange> flags;
};

TStepReplay::TStepReplay(TSpriteDocument& document) noexcept : FDocument(document) {}

TStepReplay::~TStepReplay() = default;

// Each flip applies the entry and keeps its inverse, so flipping forward and then backward
// restores the sprites. Appended forward and Removed backward append `taken`, which appendSprites
// leaves empty; the other two directions take the last `count` sprites back into `taken`. Swapped
// and Flagged store the returned old values in place, so one entry serves both undo and redo.
void TStepReplay::flip(Entry& entry, bool forward) {
  switch (entry.kind) {
    case Entry::Kind::Appended:
    case Entry::Kind::Removed:
      if (forward == (entry.kind == Entry::Kind::Appended)) {
        FDocument.appendSprites(entry.taken);
      } else {
        entry.taken = FDocument.takeLast(entry.count);
      }
      break;
    case Entry::Kind::Swapped:
      for (auto& [id, image] : entry.images) image = FDocument.swapImage(id, std::move(image));
      break;
    case Entry::Kind::Flagged:
      entry.flags = FDocument.setEmptyFlags(entry.flags);
      break;
  }
}

bool TStepReplay::apply(const rec::TJournalStep& step, std::string& why) {
  // Undo flips the last done entry backward and redo flips the one just after it forward; neither
  // goes through stepFits.
  if (std::holds_alternative<rec::TUndoStep>(step)) {
    if (FDone == 0) {
      why = "an undo with nothing to undo";
      return false;
    }
    flip(FEntries[FDone - 1], false);
    --FDone;
    return true;
  }
  if (std::holds_alternative<rec::TRedoStep>(step)) {
    if (FDone == FEntries.size()) {
      why = "a redo with nothing to redo";
      return false;
    }
    flip(FEntries[FDone], true);
    ++FDone;
    return true;
  }
  // Checked before anything changes, so a step that does not fit leaves both the sprites and the
  // history untouched.
  if (!stepFits(FDocument, step, why)) return false;

  Entry entry;
  std::visit(
      [&](const auto& s) {
        using Step = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<Step, rec::TAppendStep>) {
          entry.kind = Entry::Kind::Appended;
          entry.count = s.sprites.size();
          entry.taken.reserve(s.sprites.size());
          for (const auto& sprite : s.sprites) entry.taken.push_back(spriteOfStep(sprite));
        } else if constexpr (std::is_same_v<Step, rec::TCloneStep>) {
          entry.kind = Entry::Kind::Appended;
          entry.count = s.sources.size();
          entry.taken = cloneCopies(FDocument, s);
        } else if constexpr (std::is_same_v<Step, rec::TReplaceStep>) {
          entry.kind = Entry::Kind::Swapped;
          entry.images.reserve(s.images.size());
          for (const auto& image : s.images) {
            entry.images.emplace_back(image.id, imageOfStep(image.sprite));
          }
        } else if constexpr (std::is_same_v<Step, rec::TFlagsStep>) {
          entry.kind = Entry::Kind::Flagged;
          entry.flags.reserve(s.flags.size());
          for (const auto& flag : s.flags) entry.flags.push_back({flag.id, flag.empty});
        } else if constexpr (std::is_same_v<Step, rec::TRemoveStep>) {
          entry.kind = Entry::Kind::Removed;
          entry.count = s.count;
        }
      },
      step);
  // The step is applied before the history changes, so if flip throws, the redo tail and FDone are
  // still intact. Resizing then drops the undone entries: with 5 entries and FDone 3, the two
  // undone ones go, the new entry becomes the fourth and FDone becomes 4.
  flip(entry, true);
  FEntries.resize(FDone);
  FEntries.push_back(std::move(entry));
  ++FDone;
  return true;
}

TReplayResult playJournal(const std::string& path,
                          const std::function<bool(const rec::TJournalStep&, std::string&)>& play) {
  TReplayResult result;
  // Returning false from the callback stops the reading; `why` is filled by whichever of
  // decodeStep or play failed.
  result.read =
      rec::readJournal(path, [&](std::uint8_t type, std::span<const std::uint8_t> payload) {
        rec::TJournalStep step;
        std::string why;
        if (!rec::decodeStep(type, payload, step, why) || !play(step, why)) {
          // Steps are numbered from 1: if the third step fails, the reason starts with step 3 and
          // steps stays 2.
          result.stoppedBecause = "step " + std::to_string(result.steps + 1) + ": " + why;
          return false;
        }
        ++result.steps;
        return true;
      });
  // A reading failure is reported only when no step gave a reason first.
  if (result.stoppedBecause.empty() && !result.read.complete()) {
    result.stoppedBecause = result.read.reason;
  }
  return result;
}

std::vector<std::unique_ptr<TSprite>> journalSprites(const std::string& path,
                                                     TReplayResult& result) {
  std::vector<std::unique_ptr<TSprite>> sprites;
  // This player never refuses, so only a damaged or unreadable record stops the replay, and IDs go
  // unchecked since no document is involved. Clone, Flags, Remove, Undo and Redo steps add
  // nothing.
  result = playJournal(path, [&](const rec::TJournalStep& step, std::string&) {
    if (const auto* append = std::get_if<rec::TAppendStep>(&step)) {
      for (const auto& sprite : append->sprites) sprites.push_back(spriteOfStep(sprite));
    } else if (const auto* replace = std::get_if<rec::TReplaceStep>(&step)) {
      for (const auto& image : replace->images) {
        // Replacing images without pixels are skipped, and the rest are made non-empty so each
        // recovered sprite shows its image. Appended sprites keep their own empty flag.
        if (image.sprite.pixels.empty()) continue;
        auto sprite = spriteOfStep(image.sprite);
        sprite->isDUmmy = false;
        sprites.push_back(std::move(sprite));
      }
    }
    return true;
  });
  return sprites;
}

}  // namespace tess
