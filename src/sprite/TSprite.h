#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "bitmap/TBitmap32.h"
#include "sprite/TSprLayout.h"
#include "sprite/TSpriteRecords.h"

namespace tess {

class TNStream;

// The room writing one sprite's record may take in either pixel size: the longest record (512
// run pairs holding 513 coloured pixels) and a few bytes that the encoder may store past its end.
inline constexpr std::size_t kSpriteRecordRoom = 5 + 512 * 4 + 513 * 4 + 4;

// One sprite of a sprite file.
class TSprite {
 public:
  TSprite() noexcept {}
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;
  ~TSprite() { letGo(); }

  // The sprite's 1-based position in TSpriteFile::Sprites.
  std::int32_t ID() const noexcept { return _ID; }
  void setID(std::int32_t id) noexcept { _ID = id; }

  // The image, every access to which goes through these: a sprite that is not empty always has
  // one of exactly 32x32; an empty one may keep a hidden one (a cleared sprite) or have none. A
  // sprite read from a file keeps its record instead, until it is changed, and its image is
  // decoded when asked for.
  bool hasImage() const noexcept { return FShows != Shows::Nothing; }
  // The image to look at, or null. Held, it stays valid and unchanged whatever the sprite does
  // afterwards: lets its image go, gets another or changes its own in place.
  [[nodiscard]] std::shared_ptr<const TBitmap32> image() const;
  // The image to change in place, or nullptr. A sprite that kept its record decodes it into an
  // image of its own and lets the record go; one whose image someone holds (image()) changes a
  // copy of its own, so that the holder keeps what it held.
  TBitmap32* editImage();
  // Gives the sprite `image` (nullptr: none) in place of what it had.
  void setImage(std::shared_ptr<TBitmap32> image) noexcept;
  // The record the sprite was read from, while it shows it unchanged; empty otherwise.
  TRecordRef record() const noexcept;
  // The same record without a share in it, for a look that ends before the sprite changes.
  TRecordView recordView() const noexcept;
  // Makes the sprite show `record` (empty: nothing) in place of what it had.
  void setRecord(TRecordRef record) noexcept;
  // Hands over the image of its own that the sprite has, if any, leaving it with nothing; a
  // sprite that keeps its record keeps it and hands over nothing.
  [[nodiscard]] std::shared_ptr<TBitmap32> takeImage() noexcept;

 private:
  enum class Shows : std::uint8_t { Nothing, Image, Record };
  // A share in the records of the sprite's file (TRecordsShare::release), and where in them the
  // sprite's record lies.
  struct TKept {
    TSpriteRecords* records;
    std::uint32_t at;
  };
  // Frees the image or lets the share in the records go, and shows nothing.
  void letGo() noexcept;

  // What the sprite shows, as FShows says: an image of its own, shared with whoever holds it, or
  // a record. Both take the same two words, since a file may have millions of sprites.
  union {
    std::shared_ptr<TBitmap32> FImage;
    TKept FKept;
  };
  std::int32_t _ID = 0;
  Shows FShows = Shows::Nothing;

 public:
  // The sprite is empty: saved as table entry 0 with no record, and listed without its image.
  // An empty sprite may keep a hidden bitmap (a cleared sprite).
  bool isDUmmy = true;
};

// The untouched record a save of `sprite` as `layout` writes byte for byte, as the file it came
// from had it: while the sprite shows its record unchanged, the pixel size is the same, the save
// does not make its pixels opaque and a strict reader takes the record as it is. Empty
// otherwise, and for an empty sprite: such a sprite is encoded afresh from its image.
[[nodiscard]] std::span<const std::uint8_t> keptRecord(const TSprite& sprite, TSprLayout layout,
                                                       TSprSavedAlpha alpha) noexcept;

// The record a sprite file keeps for `sprite` in `layout` (colour key, data size and run pairs)
// into `record`, which has room for kSpriteRecordRoom bytes: the kept record (keptRecord) as it
// is, unless it is too long for the room, when it is encoded afresh like every other sprite.
// Returns its length, or 0 for an empty sprite, which has no record; `runPairs`, when given,
// gets how many run pairs the encoder started (0 for a copied record). Throws std::logic_error
// for a sprite that is not empty and has no 32x32 image.
std::size_t encodeSpriteRecord(const TSprite& sprite, TSprLayout layout, std::uint8_t* record,
                               TSprSavedAlpha alpha = TSprSavedAlpha::AsItIs,
                               TSprCodecPath path = TSprCodecPath::Fastest,
                               std::size_t* runPairs = nullptr);

// A hash of 1024 pixels as a file keeps them, for finding equal sprites without comparing every
// pair: transparent pixels add nothing, whatever colour they keep, so a picture of nothing hashes
// to 0. A record hashes to the same as its decoded pixels, whatever its layout and however its
// runs are split (recordPixelHash), so equal pixels always give equal hashes; equal hashes may
// still be different pixels.
[[nodiscard]] std::uint64_t pixelHash(const TColor32* pixels) noexcept;
// The hash of what `sprite` shows, from its record when it keeps one: 0 for an empty sprite.
[[nodiscard]] std::uint64_t pixelHash(const TSprite& sprite);

// The first coloured pixel of a picture (TFirstPixel, TSpriteRecords.h).
[[nodiscard]] TFirstPixel firstColouredPixel(const TColor32* pixels) noexcept;
// The first coloured pixel of what `sprite` shows, from its record when it keeps one.
[[nodiscard]] TFirstPixel firstColouredPixel(const TSprite& sprite);

// Decodes sprite `id` of a stream laid out as `layout`. Returns nullptr when the sprite's table
// entry, record or runs lie outside the stream or its 1024 pixels, with the reason in words in
// `why` when given ("its runs cover more than 1024 pixels (record at offset 80)").
[[nodiscard]] std::unique_ptr<TSprite> readSprite(std::int32_t id, TSprLayout layout,
                                                  const TNStream& stream,
                                                  TSprCodecPath path = TSprCodecPath::Fastest,
                                                  std::string* why = nullptr);

}  // namespace tess
