// An object drawn whole for a view: groups, frames, patterns and an outfit's colour template;
// the grid's default picture; the palette; the cache of composed pictures; the property filter.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "ObjectFixtures.h"
#include "objects/objectPictureCache.h"
#include "objects/objectView.h"
#include "objects/outfitPalette.h"

namespace tess::testing {
namespace {

using namespace objects;

constexpr TObjectLayout kGrouped{TObjectFamily::V1000, true, true, true};
constexpr TObjectLayout kPlain{TObjectFamily::V860, false, false, false};

constexpr TColor32 kBase = 0xFF808040u;  // the outfit's layer 0 everywhere
constexpr TColor32 kOther = 0xFF123456u;

// Sprite s is filled with 0xFF0000s0; sprites registered as templates carry the four parts.
class Sprites {
 public:
  const TBitmap32* operator()(std::uint32_t sprite) {
    auto& image = FImages[sprite];
    if (!image) {
      image = std::make_unique<TBitmap32>();
      image->SetSizeAndFill(32, 32, FFills.contains(sprite) ? FFills[sprite] : colour(sprite));
      if (FTemplates.contains(sprite)) paintTemplate(*image);
    }
    return image.get();
  }
  static TColor32 colour(std::uint32_t sprite) { return 0xFF000000u | sprite << 4; }
  void fill(std::uint32_t sprite, TColor32 colour) { FFills[sprite] = colour; }
  void makeTemplate(std::uint32_t sprite) { FTemplates.insert(sprite); }

  // Quarters of 16x16: yellow top left, red top right, green bottom left, blue bottom right;
  // pixel (0, 0) transparent and pixel (1, 0) of another colour.
  static void paintTemplate(TBitmap32& image) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const int part = (y >= 16 ? 2 : 0) + (x >= 16 ? 1 : 0);
        image.FBits()[y * 32 + x] = kTemplateColours[static_cast<std::size_t>(part)];
      }
    }
    image.FBits()[0] = clTransparentWhite32;
    image.FBits()[1] = kOther;
  }

 private:
  std::map<std::uint32_t, std::unique_ptr<TBitmap32>> FImages;
  std::map<std::uint32_t, TColor32> FFills;
  std::set<std::uint32_t> FTemplates;
};

// An outfit of 1x1 tiles, 2 layers, 4 directions, 2 addon patterns, 2 mount patterns, 2 frames,
// with an idle group (sprites from 1) and a moving group (from 1001).
TObject outfit() {
  return object(kGrouped, TObjectCategory::Outfit, 1, {}, {1, 1, 32, 2, 4, 2, 2, 2}, 1);
}

TEST(ObjectView, DefaultViewOfAnOutfitFacesSouthInItsIdleGroup) {
  TObject moved = outfit();
  std::swap(moved.groups[0], moved.groups[1]);  // moving first, idle second
  const TObjectView view = defaultView(moved);
  EXPECT_EQ(view.group, 1u);
  EXPECT_EQ(view.x, 2);
  EXPECT_EQ(view.frame, 0);
  EXPECT_EQ(view.y, 0);
  EXPECT_EQ(view.z, 0);
  EXPECT_EQ(view.templateMode, TTemplateMode::Off);

  // An item with four X patterns is not turned: first pattern.
  const TObject item = object(kPlain, TObjectCategory::Item, 100, {}, {1, 1, 32, 1, 4, 1, 1, 1}, 1);
  EXPECT_EQ(defaultView(item).x, 0);
  // An outfit of fewer directions faces its first.
  const TObject twoWay =
      object(kPlain, TObjectCategory::Outfit, 1, {}, {1, 1, 32, 1, 2, 1, 1, 1}, 1);
  EXPECT_EQ(defaultView(twoWay).x, 0);
  EXPECT_EQ(defaultView(twoWay).group, 0u);
}

TEST(ObjectView, ClampedViewStaysInsideTheBlock) {
  const TObject o = outfit();
  TObjectView view;
  view.group = 7;
  view.frame = 9;
  view.x = 9;
  view.y = 9;
  view.z = 9;
  const TObjectView kept = clampedView(o, view);
  EXPECT_EQ(kept.group, 1u);
  EXPECT_EQ(kept.frame, 2);  // the moving group has 3 frames
  EXPECT_EQ(kept.x, 3);
  EXPECT_EQ(kept.y, 1);
  EXPECT_EQ(kept.z, 1);
}

// Each direction, addon, mount, group and frame draws the sprite its place names.
TEST(ObjectView, EveryPlaceDrawsItsSprite) {
  const TObject o = outfit();
  Sprites sprites;
  for (std::size_t group = 0; group < 2; ++group) {
    const TSpriteBlock& b = o.groups[group].block;
    for (std::uint8_t frame = 0; frame < b.shape.frames; ++frame) {
      for (std::uint8_t x = 0; x < 4; ++x) {
        for (std::uint8_t y = 0; y < 2; ++y) {
          for (std::uint8_t z = 0; z < 2; ++z) {
            TObjectView view;
            view.group = group;
            view.frame = frame;
            view.x = x;
            view.y = y;
            view.z = z;
            TBitmap32 picture;
            ASSERT_TRUE(composeObject(o, view, std::ref(sprites), picture));
            ASSERT_EQ(picture.Width(), 32);
            const std::uint32_t expected = b.sprites[spriteIndex(b.shape, viewPlace(view, 0))];
            EXPECT_EQ(picture.GetPixel(5, 5), Sprites::colour(expected));
          }
        }
      }
    }
  }
}

TEST(ObjectView, TemplateOffAsItIsAndApplied) {
  const TObject o = outfit();
  TObjectView view = defaultView(o);
  const TSpriteBlock& b = o.groups[view.group].block;
  const std::uint32_t base = b.sprites[spriteIndex(b.shape, viewPlace(view, 0))];
  const std::uint32_t templ = b.sprites[spriteIndex(b.shape, viewPlace(view, 1))];
  Sprites sprites;
  sprites.fill(base, kBase);
  sprites.makeTemplate(templ);

  TBitmap32 picture;
  view.templateMode = TTemplateMode::Off;
  ASSERT_TRUE(composeObject(o, view, std::ref(sprites), picture));
  EXPECT_EQ(picture.GetPixel(4, 4), kBase);
  EXPECT_EQ(picture.GetPixel(20, 20), kBase);

  view.templateMode = TTemplateMode::AsIs;
  ASSERT_TRUE(composeObject(o, view, std::ref(sprites), picture));
  EXPECT_EQ(picture.GetPixel(0, 0), kBase);  // the template's transparent pixel
  EXPECT_EQ(picture.GetPixel(1, 0), kOther);
  EXPECT_EQ(picture.GetPixel(4, 4), kTemplateColours[0]);
  EXPECT_EQ(picture.GetPixel(20, 4), kTemplateColours[1]);
  EXPECT_EQ(picture.GetPixel(4, 20), kTemplateColours[2]);
  EXPECT_EQ(picture.GetPixel(20, 20), kTemplateColours[3]);

  view.templateMode = TTemplateMode::Applied;
  view.colours = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u};
  ASSERT_TRUE(composeObject(o, view, std::ref(sprites), picture));
  EXPECT_EQ(picture.GetPixel(0, 0), kBase);
  EXPECT_EQ(picture.GetPixel(1, 0), kBase);          // not a part: left as it is
  EXPECT_EQ(picture.GetPixel(4, 4), 0xFF800000u);    // head: red
  EXPECT_EQ(picture.GetPixel(20, 4), 0xFF008000u);   // body: green
  EXPECT_EQ(picture.GetPixel(4, 20), 0xFF000040u);   // legs: blue
  EXPECT_EQ(picture.GetPixel(20, 20), 0xFF404020u);  // feet: grey 128
}

TEST(ObjectView, TemplateTintKeepsAlphaAndSkipsTransparentBase) {
  TBitmap32 base;
  base.SetSizeAndFill(2, 1, 0x80FFFFFFu);
  base.FBits()[1] = clTransparentWhite32;
  TBitmap32 templ;
  templ.SetSizeAndFill(2, 1, 0x80FFFF00u);  // yellow, partial alpha: still the head
  applyTemplate(base, templ, {0xFF102030u, 0, 0, 0});
  EXPECT_EQ(base.GetPixel(0, 0), 0x80102030u);
  EXPECT_EQ(base.GetPixel(1, 0), clTransparentWhite32);
}

TEST(ObjectView, ItemsDrawEveryLayerAndTwoByTwoTilesFromTheBottomRight) {
  const TObject item = object(kPlain, TObjectCategory::Item, 100, {}, {2, 2, 64, 2, 1, 1, 1, 1}, 1);
  Sprites sprites;
  // Layer 1 (sprites 5..8) is drawn over layer 0 (sprites 1..4), which it covers whole.
  TBitmap32 picture;
  ASSERT_TRUE(composeObject(item, defaultView(item), std::ref(sprites), picture));
  ASSERT_EQ(picture.Width(), 64);
  EXPECT_EQ(picture.GetPixel(40, 40), Sprites::colour(5));
  EXPECT_EQ(picture.GetPixel(8, 8), Sprites::colour(8));
}

TEST(ObjectView, AViewOutsideTheObjectDrawsNothing) {
  const TObject o = outfit();
  Sprites sprites;
  TObjectView view;
  view.group = 5;
  TBitmap32 picture;
  EXPECT_FALSE(composeObject(o, view, std::ref(sprites), picture));
  view.group = 0;
  view.x = 4;
  EXPECT_FALSE(composeObject(o, view, std::ref(sprites), picture));
  EXPECT_TRUE(picture.empty());
}

TEST(ObjectView, PropertyFilterReadsOnlyTheList) {
  std::vector<TObject> objects = {
      object(kGrouped, TObjectCategory::Item, 100, {flag(TProperty::Pickupable)},
             {1, 1, 32, 1, 1, 1, 1, 1}, 1),
      object(kGrouped, TObjectCategory::Item, 101, {with(TProperty::Light, 3, 215)},
             {1, 1, 32, 1, 1, 1, 1, 1}, 2),
  };
  TObjectFile file;
  std::string reason;
  ASSERT_TRUE(TObjectFile::build(0x1234, kGrouped, objects, file, reason)) << reason;
  EXPECT_TRUE(objectHasProperty(file, 0, TProperty::Pickupable));
  EXPECT_FALSE(objectHasProperty(file, 0, TProperty::Light));
  EXPECT_TRUE(objectHasProperty(file, 1, TProperty::Light));
  EXPECT_FALSE(objectHasProperty(file, 1, TProperty::Pickupable));
  EXPECT_FALSE(objectHasProperty(file, 2, TProperty::Light));
}

TEST(OutfitPalette, GreysThenHuesLineByLine) {
  const auto& palette = outfitPalette();
  ASSERT_EQ(palette.size(), 133u);
  EXPECT_EQ(paletteColour(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(paletteColour(kPaletteLines - 1, 0), 0xFF000000u);
  // The middle line holds the full colours: red, yellow (60 degrees), green, blue.
  EXPECT_EQ(paletteColour(3, 1), 0xFFFF0000u);
  EXPECT_EQ(paletteColour(3, 4), 0xFFFFFF00u);
  EXPECT_EQ(paletteColour(3, 7), 0xFF00FF00u);
  EXPECT_EQ(paletteColour(3, 13), 0xFF0000FFu);
  // Every colour opaque and different.
  std::set<TColor32> seen(palette.begin(), palette.end());
  EXPECT_EQ(seen.size(), palette.size());
  for (const TColor32 colour : palette) EXPECT_EQ(AlphaOf(colour), 255);
  // Each column darkens line by line.
  for (int column = 0; column < kPaletteColumns; ++column) {
    for (int line = 1; line < kPaletteLines; ++line) {
      const auto sum = [](TColor32 c) { return (c >> 16 & 255) + (c >> 8 & 255) + (c & 255); };
      EXPECT_LT(sum(paletteColour(line, column)), sum(paletteColour(line - 1, column)));
    }
  }
}

std::shared_ptr<const TBitmap32> pictureOf(int side) {
  auto picture = std::make_shared<TBitmap32>();
  picture->SetSizeAndFill(side, side, 0);
  return picture;
}

TEST(ObjectPictureCache, KeepsTheRecentlyUsedWithinItsBound) {
  const std::size_t entry = TObjectPictureCache::costOf(*pictureOf(32));
  TObjectPictureCache cache(3 * entry);
  for (std::uint64_t key = 1; key <= 3; ++key) cache.put(key, pictureOf(32));
  EXPECT_EQ(cache.bytes(), 3 * entry);
  ASSERT_NE(cache.find(1), nullptr);  // 1 is now the most recent; 2 the least
  cache.put(4, pictureOf(32));
  EXPECT_EQ(cache.find(2), nullptr);
  EXPECT_NE(cache.find(1), nullptr);
  EXPECT_NE(cache.find(4), nullptr);
  EXPECT_LE(cache.bytes(), cache.limit());

  // A picture held lives on after the cache lets it go.
  const std::shared_ptr<const TBitmap32> held = cache.find(3);
  cache.setLimit(0);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_EQ(held->Width(), 32);

  // Too large for the bound: not kept. Replaced: counted once.
  cache.setLimit(2 * entry);
  cache.put(9, pictureOf(64));
  EXPECT_EQ(cache.find(9), nullptr);
  cache.put(5, pictureOf(32));
  cache.put(5, pictureOf(32));
  EXPECT_EQ(cache.bytes(), entry);
  cache.clear();
  EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
}  // namespace tess::testing
