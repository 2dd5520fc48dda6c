#include "core/objectImport.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

namespace tess {

namespace {

// Pixels as a file keeps them: every transparent pixel alike, whatever its colour channels.
std::vector<TColor32> pixelsOf(const TSprite& sprite) {
  if (sprite.isDUmmy) return {};
  const std::shared_ptr<const TBitmap32> image = sprite.image();
  if (!image) return {};
  std::vector<TColor32> pixels(image->FBits(), image->FBits() + image->Width() * image->Height());
  bool shows = false;
  for (TColor32& pixel : pixels) {
    if ((pixel >> 24) == 0) {
      pixel = 0;
    } else {
      shows = true;
    }
  }
  // A picture of nothing is kept as an empty sprite.
  if (!shows) pixels.clear();
  return pixels;
}

std::uint64_t hashOf(const std::vector<TColor32>& pixels) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const TColor32 pixel : pixels) hash = (hash ^ pixel) * 1099511628211ull;
  return hash;
}

// The target's sprites by their pixels, so that one already there is found in one look.
class TSpritesByPixels {
 public:
  explicit TSpritesByPixels(const TSpriteFile& sprites) {
    for (const std::unique_ptr<TSprite>& sprite : sprites.Sprites) {
      add(static_cast<std::uint32_t>(sprite->ID()), pixelsOf(*sprite));
    }
  }
  // The target's ID of a sprite of these pixels, or 0.
  std::uint32_t find(const std::vector<TColor32>& pixels) const {
    const auto range = FIds.equal_range(hashOf(pixels));
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.pixels == pixels) return it->second.id;
    }
    return 0;
  }
  void add(std::uint32_t id, std::vector<TColor32> pixels) {
    const std::uint64_t hash = hashOf(pixels);
    if (find(pixels) != 0) return;
    FIds.emplace(hash, TEntry{id, std::move(pixels)});
  }

 private:
  struct TEntry {
    std::uint32_t id;
    std::vector<TColor32> pixels;
  };
  std::unordered_multimap<std::uint64_t, TEntry> FIds;
};

}  // namespace

bool planObjectImport(const TSpriteFile& targetSprites, const objects::TObjectFile& target,
                      const TSpriteFile& fromSprites, const objects::TObjectFile& from,
                      const TObjectChoice& chosen, TObjectImport& plan, std::string& reason) {
  TObjectImport result;
  TSpritesByPixels known(targetSprites);
  const auto targetCount = static_cast<std::uint32_t>(targetSprites.Sprites.size());
  const auto fromCount = static_cast<std::uint32_t>(fromSprites.Sprites.size());
  std::unordered_map<std::uint32_t, std::uint32_t> moved;  // source sprite -> target sprite
  for (std::size_t c = 0; c < objects::kObjectCategoryCount; ++c) {
    const objects::TObjectCategory category = objects::kObjectCategories[c];
    std::uint32_t nextId = objects::firstIdOf(category) + target.header().count(category);
    for (const std::uint32_t id : chosen[c]) {
      const std::optional<std::size_t> index = from.indexOf(category, id);
      if (!index) {
        reason = "the source has no " + objects::objectName(category, id);
        return false;
      }
      objects::TObject object;
      if (!from.decode(*index, object, reason)) {
        reason = objects::objectName(category, id) + ": " + reason;
        return false;
      }
      objects::TObject converted;
      if (!objects::convertObject(object, from.layout().family, target.layout(), converted,
                                  result.report, reason)) {
        return false;
      }
      converted.id = nextId++;
      for (objects::TFrameGroup& group : converted.groups) {
        for (std::uint32_t& sprite : group.block.sprites) {
          if (sprite == 0) continue;
          if (const auto done = moved.find(sprite); done != moved.end()) {
            sprite = done->second;
            continue;
          }
          if (sprite > fromCount) {
            reason = objects::objectName(category, id) + " names sprite " + std::to_string(sprite) +
                     ", beyond the source's " + std::to_string(fromCount) + " sprites";
            return false;
          }
          std::vector<TColor32> pixels = pixelsOf(*fromSprites.Sprites[sprite - 1]);
          std::uint32_t there = known.find(pixels);
          if (there != 0 && there <= targetCount) {
            ++result.reused;
          } else if (there == 0) {
            result.appended.push_back(sprite);
            there = targetCount + static_cast<std::uint32_t>(result.appended.size());
            known.add(there, std::move(pixels));
          }
          moved.emplace(sprite, there);
          sprite = there;
        }
      }
      result.objects.push_back(std::move(converted));
    }
  }
  plan = std::move(result);
  return true;
}

bool withImportedObjects(const objects::TObjectFile& target, const TObjectImport& plan,
                         objects::TObjectFile& out, std::string& reason) {
  std::vector<objects::TObject> all;
  all.reserve(target.size() + plan.objects.size());
  auto added = plan.objects.begin();
  objects::TObject object;
  for (const objects::TObjectCategory category : objects::kObjectCategories) {
    for (std::size_t i = 0; i < target.size(); ++i) {
      if (target.categoryOf(i) != category) continue;
      if (!target.decode(i, object, reason)) {
        reason = objects::objectName(category, target.idOf(i)) + ": " + reason;
        return false;
      }
      all.push_back(std::move(object));
    }
    for (; added != plan.objects.end() && added->category == category; ++added) {
      all.push_back(*added);
    }
  }
  return objects::TObjectFile::build(target.header().signature, target.layout(), all, out, reason);
}

std::vector<std::unique_ptr<TSprite>> importedSprites(const TSpriteFile& fromSprites,
                                                      const TObjectImport& plan,
                                                      std::int32_t firstId) {
  std::vector<std::unique_ptr<TSprite>> sprites;
  sprites.reserve(plan.appended.size());
  for (const std::uint32_t id : plan.appended) {
    const TSprite& source = *fromSprites.Sprites[id - 1];
    auto copy = std::make_unique<TSprite>();
    copy->setID(firstId + static_cast<std::int32_t>(sprites.size()));
    const std::shared_ptr<const TBitmap32> image = source.isDUmmy ? nullptr : source.image();
    if (image) {
      copy->isDUmmy = false;
      auto pixels = std::make_shared<TBitmap32>();
      pixels->SetSizeForOverwrite(image->Width(), image->Height());
      std::copy_n(image->FBits(), image->pixelCount(), pixels->FBits());
      copy->setImage(std::move(pixels));
    }
    sprites.push_back(std::move(copy));
  }
  return sprites;
}

}  // namespace tess
