#include "sprite/TSprite.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "SprBytes.h"
#include "sprite/TSpriteFile.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using testing::FakeHost;
using testing::SprBytes;
using testing::TempDir;

std::unique_ptr<TBitmap32> filled(TColor32 colour) {
  auto image = std::make_unique<TBitmap32>();
  image->SetSizeAndFill(32, 32, colour);
  return image;
}

bool allOf(const TBitmap32& image, TColor32 colour) {
  for (std::size_t i = 0; i < image.pixelCount(); ++i) {
    if (image.FBits()[i] != colour) return false;
  }
  return image.pixelCount() == 32 * 32;
}

// A record of a loaded one-sprite file, showing one opaque grey pixel.
TRecordRef loadedRecord(const TempDir& dir, TSpriteFile& file) {
  const std::string path = dir.file("one.spr");
  testing::writeBytes(path,
                      SprBytes().header(1, 1, false).u32(10).record(7).run(0, 1).rgb(9, 9, 9));
  if (!file.load(path, false)) return {};
  return file.Sprites[0]->record();
}

// An image held from a sprite stays whole and unchanged whatever the sprite does next, also
// with the sprite gone.
TEST(TSpriteTest, AHeldImageOutlivesWhatTheSpriteDoesWithItsOwn) {
  const TempDir dir;
  FakeHost host;
  TSpriteFile file(host);
  const TRecordRef record = loadedRecord(dir, file);
  ASSERT_TRUE(record);

  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<TSprite>&)> then;
  };
  const std::vector<Case> cases = {
      {"given another image", [](auto& sprite) { sprite->setImage(filled(0xFF00FF00u)); }},
      {"given another image twice",
       [](auto& sprite) {
         sprite->setImage(filled(0xFF00FF00u));
         sprite->setImage(filled(0xFF0000FFu));
       }},
      {"letting its image go", [](auto& sprite) { sprite->setImage(nullptr); }},
      {"handing its image over", [](auto& sprite) { sprite->takeImage().reset(); }},
      {"showing a record", [&](auto& sprite) { sprite->setRecord(record); }},
      {"changing its image in place",
       [](auto& sprite) { sprite->editImage()->SetSizeAndFill(32, 32, 0xFF00FF00u); }},
      {"going", [](auto& sprite) { sprite.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sprite = std::make_unique<TSprite>();
    sprite->isDUmmy = false;
    sprite->setImage(filled(0xFFFF0000u));
    const std::shared_ptr<const TBitmap32> held = sprite->image();
    c.then(sprite);
    // Whatever took the freed memory would show through here.
    std::vector<std::unique_ptr<TBitmap32>> after;
    for (int i = 0; i < 8; ++i) after.push_back(filled(0xFF123456u));
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(allOf(*held, 0xFFFF0000u));
  }
}

// Changing an image in place that nobody else holds changes it where it is: no copy.
TEST(TSpriteTest, AnImageNobodyHoldsIsChangedWhereItIs) {
  TSprite sprite;
  sprite.setImage(filled(0xFFFF0000u));
  const TBitmap32* const before = sprite.image().get();
  TBitmap32* const edited = sprite.editImage();
  EXPECT_EQ(edited, before);
  edited->FBits()[0] = 0xFF010203u;
  EXPECT_EQ(sprite.image()->FBits()[0], 0xFF010203u);

  // Held, the change goes to a copy that the sprite keeps from then on.
  const std::shared_ptr<const TBitmap32> held = sprite.image();
  TBitmap32* const copy = sprite.editImage();
  EXPECT_NE(copy, held.get());
  copy->FBits()[1] = 0xFF040506u;
  EXPECT_EQ(sprite.image()->FBits()[0], 0xFF010203u);
  EXPECT_EQ(sprite.image()->FBits()[1], 0xFF040506u);
  EXPECT_EQ(held->FBits()[1], 0xFFFF0000u);
  EXPECT_EQ(sprite.editImage(), copy);
}

// An image decoded from a record and held outlives the sprite's record and file.
TEST(TSpriteTest, AHeldImageOfARecordOutlivesTheFile) {
  const TempDir dir;
  FakeHost host;
  std::shared_ptr<const TBitmap32> held;
  {
    TSpriteFile file(host);
    ASSERT_TRUE(loadedRecord(dir, file));
    held = file.Sprites[0]->image();
    file.Sprites[0]->setImage(filled(0xFF00FF00u));
    file.clear();
  }
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->FBits()[0], 0xFF090909u);
  EXPECT_EQ(held->FBits()[1], clTransparentWhite32);
}

}  // namespace
}  // namespace tess
