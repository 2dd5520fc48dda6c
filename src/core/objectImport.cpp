#include "core/objectImport.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "core/spriteAnalysis.h"

namespace tess {

namespace {

// A sprite of the source that the chosen objects draw, and where it goes in the target.
struct TDrawnSprite {
  std::uint32_t source = 0;
  TFirstPixel first;
  std::uint64_t hash = 0;
  // The lowest target sprite of the same pixels, or 0.
  std::uint32_t found = 0;
  std::uint32_t target = 0;
};

std::uint64_t keyOf(const TFirstPixel& first) noexcept {
  return std::uint64_t{first.index} << 32 | first.colour;
}

// Finds each drawn sprite's lowest equal among the target's sprites, without decoding them: a
// target sprite is looked at further only when its first coloured pixel, which its record gives
// from its first bytes, is a drawn one's, then hashed whole from its record, and decoded and
// compared in full only when that hash is a drawn one's too.
void findInTarget(const TSpriteFile& targetSprites, const TSpriteFile& fromSprites,
                  std::vector<TDrawnSprite>& drawn) {
  std::unordered_multimap<std::uint64_t, std::size_t> wanted;  // key of first pixel -> drawn
  wanted.reserve(drawn.size());
  for (std::size_t k = 0; k < drawn.size(); ++k) wanted.emplace(keyOf(drawn[k].first), k);
  for (std::size_t t = 0; t < targetSprites.Sprites.size() && !wanted.empty(); ++t) {
    const TSprite& candidate = *targetSprites.Sprites[t];
    auto [it, end] = wanted.equal_range(keyOf(firstColouredPixel(candidate)));
    if (it == end) continue;
    const std::uint64_t hash = pixelHash(candidate);
    while (it != end) {
      TDrawnSprite& sprite = drawn[it->second];
      if (sprite.hash == hash && samePixels(candidate, *fromSprites.Sprites[sprite.source - 1])) {
        sprite.found = static_cast<std::uint32_t>(t + 1);
        it = wanted.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace

bool planObjectImport(const TSpriteFile& targetSprites, const objects::TObjectFile& target,
                      const TSpriteFile& fromSprites, const objects::TObjectFile& from,
                      const TObjectChoice& chosen, TObjectImport& plan, std::string& reason) {
  TObjectImport result;
  const auto targetCount = static_cast<std::uint32_t>(targetSprites.Sprites.size());
  const auto fromCount = static_cast<std::uint32_t>(fromSprites.Sprites.size());
  // The objects first, with their sources' sprite IDs, and every sprite they draw once, in the
  // order first drawn: the order they are appended in.
  std::vector<TDrawnSprite> drawn;
  std::unordered_map<std::uint32_t, std::size_t> drawnAt;  // source sprite -> index in drawn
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
      for (const objects::TFrameGroup& group : converted.groups) {
        for (const std::uint32_t sprite : group.block.sprites) {
          if (sprite == 0 || drawnAt.contains(sprite)) continue;
          if (sprite > fromCount) {
            reason = objects::objectName(category, id) + " names sprite " + std::to_string(sprite) +
                     ", beyond the source's " + std::to_string(fromCount) + " sprites";
            return false;
          }
          drawnAt.emplace(sprite, drawn.size());
          const TSprite& source = *fromSprites.Sprites[sprite - 1];
          drawn.push_back({sprite, firstColouredPixel(source), pixelHash(source)});
        }
      }
      result.objects.push_back(std::move(converted));
    }
  }

  findInTarget(targetSprites, fromSprites, drawn);
  // What the target lacks is appended, once for all the drawn sprites of the same pixels.
  std::unordered_multimap<std::uint64_t, std::size_t> appended;  // hash -> index in drawn
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    TDrawnSprite& sprite = drawn[k];
    if (sprite.found != 0) {
      sprite.target = sprite.found;
      ++result.reused;
      continue;
    }
    const auto [first, end] = appended.equal_range(sprite.hash);
    const auto same = std::find_if(first, end, [&](const auto& entry) {
      return samePixels(*fromSprites.Sprites[drawn[entry.second].source - 1],
                        *fromSprites.Sprites[sprite.source - 1]);
    });
    if (same != end) {
      sprite.target = drawn[same->second].target;
      continue;
    }
    result.appended.push_back(sprite.source);
    sprite.target = targetCount + static_cast<std::uint32_t>(result.appended.size());
    appended.emplace(sprite.hash, k);
  }
  for (objects::TObject& object : result.objects) {
    for (objects::TFrameGroup& group : object.groups) {
      for (std::uint32_t& sprite : group.block.sprites) {
        if (sprite != 0) sprite = drawn[drawnAt.at(sprite)].target;
      }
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
