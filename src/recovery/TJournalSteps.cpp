/*
 * Turns edit steps into record payloads and back, and outlines a payload without building its
 * entries. Writer appends little-endian numbers to a byte vector. Reader walks a payload with
 * bounds checks and remembers a failure, so a decoder can read a run of fields and check once at
 * the end with parsedWhole, which also refuses leftover bytes. Counts are checked against the
 * bytes that follow before any vector is sized. outlineStep repeats the field checks of decodeStep
 * while only counting entries, noting IDs and skipping pixels.
 */
#include "recovery/TJournalSteps.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "recovery/TJournal.h"

namespace tess::recovery {

namespace {

// These are the bits of a sprite's flags byte; any other bit set makes the sprite unreadable.
constexpr std::uint8_t kEmptyBit = 1;
constexpr std::uint8_t kImageBit = 2;
// Flags and draw mode of a sprite, before its pixels.
constexpr std::size_t kSpriteHead = 2;

// Appends to a vector the caller owns, which must outlive the Writer; every number goes out
// little-endian.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : FOut(out) {}
  void u8(std::uint8_t value) { FOut.push_back(value); }
  void u16(std::uint16_t value) {
    FOut.push_back(static_cast<std::uint8_t>(value));
    FOut.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void bytes(std::span<const std::uint8_t> values) {
    FOut.insert(FOut.end(), values.begin(), values.end());
  }
  void u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      FOut.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
  // Counts are written as u32, the width that Reader::count reads back.
  void count(std::size_t value) { u32(static_cast<std::uint32_t>(value)); }
  // Many at once: an image is a thousand of them, and a large step thousands of images.
  void u32s(std::span<const std::uint32_t> values) {
    // The vector grows once and is written in place: 1024 pixels add 4096 bytes in one resize.
    const std::size_t at = FOut.size();
    FOut.resize(at + values.size() * 4);
    std::uint8_t* to = FOut.data() + at;
    for (const std::uint32_t value : values) {
      to[0] = static_cast<std::uint8_t>(value);
      to[1] = static_cast<std::uint8_t>(value >> 8);
      to[2] = static_cast<std::uint8_t>(value >> 16);
      to[3] = static_cast<std::uint8_t>(value >> 24);
      to += 4;
    }
  }

 private:
  std::vector<std::uint8_t>& FOut;
};

// Reads a payload front to back; every read past its end fails and is remembered.
class Reader {
 public:
  // The Reader holds only a view, so the payload's bytes must live as long as the Reader and the
  // spans that take hands out.
  explicit Reader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

  bool u8(std::uint8_t& value) {
    if (left() < 1) return fail();
    value = FBytes[FAt++];
    return true;
  }
  bool u16(std::uint16_t& value) {
    if (left() < 2) return fail();
    value = static_cast<std::uint16_t>(FBytes[FAt] | FBytes[FAt + 1] << 8);
    FAt += 2;
    return true;
  }
  bool u32(std::uint32_t& value) {
    if (left() < 4) return fail();
    value = std::uint32_t{FBytes[FAt]} | std::uint32_t{FBytes[FAt + 1]} << 8 |
            std::uint32_t{FBytes[FAt + 2]} << 16 | std::uint32_t{FBytes[FAt + 3]} << 24;
    FAt += 4;
    return true;
  }
  bool i32(std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!u32(raw)) return false;
    value = static_cast<std::int32_t>(raw);
    return true;
  }
  // A count of entries of at least `entryBytes` each, which the bytes left can hold.
  bool count(std::size_t entryBytes, std::size_t& value) {
    std::uint32_t raw = 0;
    if (!u32(raw)) return false;
    // Dividing rather than multiplying keeps a huge count from overflowing: with 10 bytes left and
    // 5 bytes per entry, at most 2 entries pass, so a count of 3 fails.
    if (raw > left() / entryBytes) return fail();
    value = raw;
    return true;
  }
  std::size_t left() const noexcept { return FBytes.size() - FAt; }
  // On too few bytes it marks the failure and returns an empty span, so callers check failed()
  // rather than the span.
  std::span<const std::uint8_t> take(std::size_t n) {
    if (left() < n) {
      fail();
      return {};
    }
    const auto piece = FBytes.subspan(FAt, n);
    FAt += n;
    return piece;
  }
  // The failure is sticky: later reads that succeed still leave failed() true.
  bool fail() noexcept {
    FFailed = true;
    return false;
  }
  bool failed() const noexcept { return FFailed; }

 private:
  std::span<const std::uint8_t> FBytes;
  std::size_t FAt = 0;
  bool FFailed = false;
};

// The flags say whether the sprite is empty and whether pixels follow. TStepPixels holds either no
// pixels or kStepPixels of them, so the image takes 0 or 4096 bytes; `why` is left untouched.
bool putSprite(Writer& out, const TStepSprite& sprite, std::string&) {
  out.u8(static_cast<std::uint8_t>((sprite.empty ? kEmptyBit : 0) |
                                   (sprite.pixels.empty() ? 0 : kImageBit)));
  out.u8(sprite.drawMode);
  out.u32s({sprite.pixels.data(), sprite.pixels.size()});
  return true;
}

// An Append step's verb: its length, at most kMaxStepVerb, and its bytes.
bool readVerb(Reader& in, std::string& verb) {
  std::uint8_t length = 0;
  // A length over the limit fails the Reader, so parsedWhole reports it like any other bad field.
  if (!in.u8(length) || length > kMaxStepVerb) return in.fail();
  const auto bytes = in.take(length);
  if (in.failed()) return false;
  verb.assign(bytes.begin(), bytes.end());
  return true;
}

// Every read of the payload went well and took all of it; else `why` says so.
bool parsedWhole(const Reader& in, std::uint8_t type, std::string& why) {
  // Leftover bytes fail too: an Undo with a one-byte payload is refused.
  if (!in.failed() && in.left() == 0) return true;
  why = "a step of type " + std::to_string(type) + " does not parse";
  return false;
}

bool getSprite(Reader& in, TStepSprite& sprite) {
  std::uint8_t flags = 0;
  if (!in.u8(flags) || !in.u8(sprite.drawMode)) return false;
  // Unknown flag bits refuse the sprite rather than being ignored.
  if ((flags & ~(kEmptyBit | kImageBit)) != 0) return in.fail();
  // The empty bit and the image bit are read independently, so a sprite may be empty and still
  // carry an image.
  sprite.empty = (flags & kEmptyBit) != 0;
  sprite.pixels.clear();
  if ((flags & kImageBit) == 0) return true;
  // All the pixel bytes are taken before any memory is allocated, so a short payload allocates
  // nothing.
  const auto bytes = in.take(kStepPixels * 4);
  if (in.failed()) return false;
  // allocate leaves the buffer uninitialised, and the loop writes all kStepPixels values.
  std::uint32_t* const pixels = sprite.pixels.allocate();
  for (std::size_t i = 0; i < kStepPixels; ++i) {
    const std::uint8_t* const from = bytes.data() + i * 4;
    pixels[i] = std::uint32_t{from[0]} | std::uint32_t{from[1]} << 8 |
                std::uint32_t{from[2]} << 16 | std::uint32_t{from[3]} << 24;
  }
  return true;
}

// An Objects step's object file, after its u8 mark.
bool putObjects(Writer& out, const std::optional<TStepObjects>& objects, std::string& why) {
  // The presence byte is written before the limits are checked, so on a false return the payload
  // is partial.
  out.u8(objects ? 1 : 0);
  if (!objects) return true;
  if (objects->path.size() > kMaxStepPath) {
    why = "the object file's path is too long for a journal";
    return false;
  }
  if (objects->bytes.size() > kMaxJournalRecord) {
    why = "the object file is too large for a journal";
    return false;
  }
  // The cast is exact: the path was checked against kMaxStepPath, which fits in 16 bits.
  out.u16(static_cast<std::uint16_t>(objects->path.size()));
  out.bytes({reinterpret_cast<const std::uint8_t*>(objects->path.data()), objects->path.size()});
  out.u8(objects->family);
  out.u8(objects->options);
  out.count(objects->bytes.size());
  out.bytes(objects->bytes);
  return true;
}

// Reads an Objects step's object file into `objects`, or only passes over it where that is null.
bool getObjects(Reader& in, std::optional<TStepObjects>* objects) {
  std::uint8_t present = 0;
  if (!in.u8(present) || present > 1) return in.fail();
  // The target is reset before the reads, so a failure below leaves it empty rather than stale.
  if (objects) objects->reset();
  if (present == 0) return true;
  TStepObjects read;
  std::uint16_t length = 0;
  if (!in.u16(length) || length > kMaxStepPath) return in.fail();
  const auto path = in.take(length);
  std::size_t size = 0;
  // The file's bytes are counted at one byte each, so their size can be no more than the bytes
  // left.
  if (in.failed() || !in.u8(read.family) || !in.u8(read.options) || !in.count(1, size)) {
    return in.fail();
  }
  const auto bytes = in.take(size);
  if (in.failed()) return false;
  // With a null target, every field is still checked; only the copies are skipped.
  if (!objects) return true;
  read.path.assign(path.begin(), path.end());
  read.bytes.assign(bytes.begin(), bytes.end());
  *objects = std::move(read);
  return true;
}

}  // namespace

TStepPixels::TStepPixels(const std::vector<std::uint32_t>& pixels) {
  if (pixels.empty()) return;
  if (pixels.size() != kStepPixels) {
    throw std::invalid_argument("an image of " + std::to_string(pixels.size()) +
                                " pixels is not a sprite's");
  }
  assign(pixels.data(), pixels.data() + pixels.size());
}

// The copy fills a buffer of its own, so two TStepPixels never share pixels.
TStepPixels::TStepPixels(const TStepPixels& other) {
  if (!other.empty()) assign(other.begin(), other.end());
}

TStepPixels& TStepPixels::operator=(const TStepPixels& other) {
  if (this != &other) {
    if (other.empty()) {
      clear();
    } else {
      assign(other.begin(), other.end());
    }
  }
  return *this;
}

void TStepPixels::assign(const std::uint32_t* first, const std::uint32_t* last) {
  // A range of any other size clears the pixels instead of copying part of it.
  if (static_cast<std::size_t>(last - first) != kStepPixels) {
    clear();
    return;
  }
  std::copy(first, last, allocate());
}

std::uint32_t* TStepPixels::allocate() {
  // The buffer is allocated once and uninitialised; later calls return the same buffer, whose old
  // values remain until they are overwritten.
  if (!FPixels) FPixels = std::make_unique_for_overwrite<std::uint32_t[]>(kStepPixels);
  return FPixels.get();
}

bool operator==(const TStepPixels& a, const TStepPixels& b) noexcept {
  // Two empty images are equal; an empty image and a full one never are.
  if (a.empty() || b.empty()) return a.empty() == b.empty();
  return std::equal(a.begin(), a.end(), b.begin());
}

TStepType stepType(const TJournalStep& step) noexcept {
  // The variant's index, counted from 0, becomes a record type counted from 1; the header's
  // static_assert keeps the two lists aligned.
  return static_cast<TStepType>(step.index() + 1);
}

bool encodeStep(const TJournalStep& step, std::vector<std::uint8_t>& payload, std::string& why) {
  // The payload is cleared first, so after a false return it holds only a partial encoding.
  payload.clear();
  Writer out(payload);
  const bool encoded = std::visit(
      [&](const auto& s) {
        using Step = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<Step, TAppendStep>) {
          // This reserves the size as if every sprite had an image: one verb-length byte, the
          // verb, a 4-byte count, and 2 + 4096 bytes per sprite.
          payload.reserve(1 + s.verb.size() + 4 +
                          s.sprites.size() * (kSpriteHead + 4 * kStepPixels));
          if (s.verb.size() > kMaxStepVerb) {
            why = "the step's name is too long";
            return false;
          }
          out.u8(static_cast<std::uint8_t>(s.verb.size()));
          payload.insert(payload.end(), s.verb.begin(), s.verb.end());
          out.count(s.sprites.size());
          for (const TStepSprite& sprite : s.sprites) {
            if (!putSprite(out, sprite, why)) return false;
          }
        } else if constexpr (std::is_same_v<Step, TCloneStep>) {
          // Each source takes 5 bytes: an i32 ID and a u8 draw mode.
          payload.reserve(4 + s.sources.size() * 5);
          out.count(s.sources.size());
          for (const auto& source : s.sources) {
            out.i32(source.id);
            out.u8(source.drawMode);
          }
        } else if constexpr (std::is_same_v<Step, TReplaceStep>) {
          payload.reserve(4 + s.images.size() * (4 + kSpriteHead + 4 * kStepPixels));
          out.count(s.images.size());
          for (const auto& image : s.images) {
            out.i32(image.id);
            if (!putSprite(out, image.sprite, why)) return false;
          }
        } else if constexpr (std::is_same_v<Step, TFlagsStep>) {
          payload.reserve(4 + s.flags.size() * 5);
          out.count(s.flags.size());
          for (const auto& flag : s.flags) {
            out.i32(flag.id);
            out.u8(flag.empty ? 1 : 0);
          }
        } else if constexpr (std::is_same_v<Step, TRemoveStep>) {
          out.u32(s.count);
        } else if constexpr (std::is_same_v<Step, TObjectsStep>) {
          // This counts 8 bytes for `removed` and the count, 1 presence byte, and for an object
          // file 8 more for its u16 path length, its two u8 fields and its u32 size.
          payload.reserve(8 + s.sprites.size() * (kSpriteHead + 4 * kStepPixels) + 1 +
                          (s.objects ? 8 + s.objects->path.size() + s.objects->bytes.size() : 0));
          out.u32(s.removed);
          out.count(s.sprites.size());
          for (const TStepSprite& sprite : s.sprites) {
            if (!putSprite(out, sprite, why)) return false;
          }
          if (!putObjects(out, s.objects, why)) return false;
        }
        return true;
      },
      step);
  if (!encoded) return false;
  // The limit is checked on the finished payload, since the entries add up to its size.
  if (payload.size() > kMaxJournalRecord) {
    why = "the step is too large for a journal";
    return false;
  }
  return true;
}

bool decodeStep(std::uint8_t type, std::span<const std::uint8_t> payload, TJournalStep& step,
                std::string& why) {
  Reader in(payload);
  std::size_t count = 0;
  // Each case reads its fields and breaks at the first failure; the Reader remembers the failure,
  // and parsedWhole below turns it into a false return.
  switch (static_cast<TStepType>(type)) {
    case TStepType::Append: {
      TAppendStep append;
      if (!readVerb(in, append.verb) || !in.count(kSpriteHead, count)) break;
      // count passed Reader::count at 2 bytes per sprite, so a 1000-byte payload can size at most
      // 497 sprites here.
      append.sprites.resize(count);
      for (TStepSprite& sprite : append.sprites) {
        if (!getSprite(in, sprite)) break;
      }
      // A partly read step is still stored, so after a false return `step` may hold it.
      step = std::move(append);
      break;
    }
    case TStepType::Clone: {
      TCloneStep clone;
      if (!in.count(5, count)) break;
      clone.sources.resize(count);
      for (auto& source : clone.sources) {
        if (!in.i32(source.id) || !in.u8(source.drawMode)) break;
      }
      step = std::move(clone);
      break;
    }
    case TStepType::Replace: {
      TReplaceStep replace;
      if (!in.count(4 + kSpriteHead, count)) break;
      replace.images.resize(count);
      for (auto& image : replace.images) {
        if (!in.i32(image.id) || !getSprite(in, image.sprite)) break;
      }
      step = std::move(replace);
      break;
    }
    case TStepType::Flags: {
      TFlagsStep flags;
      if (!in.count(5, count)) break;
      flags.flags.resize(count);
      for (auto& flag : flags.flags) {
        std::uint8_t empty = 0;
        // An empty byte other than 0 or 1 is refused, as outlineStep also does.
        if (!in.i32(flag.id) || !in.u8(empty) || empty > 1) {
          in.fail();
          break;
        }
        flag.empty = empty == 1;
      }
      step = std::move(flags);
      break;
    }
    case TStepType::Undo:
      step = TUndoStep{};
      break;
    case TStepType::Redo:
      step = TRedoStep{};
      break;
    case TStepType::Remove: {
      TRemoveStep remove;
      // A short payload fails the Reader here, and parsedWhole catches it.
      in.u32(remove.count);
      step = remove;
      break;
    }
    case TStepType::Objects: {
      TObjectsStep objects;
      if (!in.u32(objects.removed) || !in.count(kSpriteHead, count)) break;
      objects.sprites.resize(count);
      bool read = true;
      for (TStepSprite& sprite : objects.sprites) {
        if (!getSprite(in, sprite)) {
          read = false;
          break;
        }
      }
      // The object file is read only when every sprite was read; a failed sprite has already
      // marked the Reader.
      if (read) getObjects(in, &objects.objects);
      step = std::move(objects);
      break;
    }
    default:
      // An unknown type returns before parsedWhole and leaves `step` untouched.
      why = "a record of type " + std::to_string(type) + " is no edit step";
      return false;
  }
  if (!parsedWhole(in, type, why)) return false;
  return true;
}

namespace {

// A sprite's head, with its pixels passed over. False where getSprite would fail.
bool skipSprite(Reader& in, bool& withoutImage) {
  std::uint8_t flags = 0;
  std::uint8_t mode = 0;
  if (!in.u8(flags) || !in.u8(mode)) return false;
  if ((flags & ~(kEmptyBit | kImageBit)) != 0) return in.fail();
  if ((flags & kImageBit) == 0) {
    // Only a sprite that is neither empty nor imaged sets the flag, and nothing clears it, so one
    // such sprite marks the whole step.
    if ((flags & kEmptyBit) == 0) withoutImage = true;
    return true;
  }
  in.take(kStepPixels * 4);
  return !in.failed();
}

void noteId(TStepOutline& outline, std::int32_t id) {
  // Both bounds at zero stand for no ID yet, so the first ID sets both of them.
  if (outline.lowestId == 0 && outline.highestId == 0) {
    outline.lowestId = outline.highestId = id;
    return;
  }
  outline.lowestId = std::min(outline.lowestId, id);
  outline.highestId = std::max(outline.highestId, id);
}

// Whether any ID is listed twice; the list is sorted on the way.
bool hasTwice(std::vector<std::int32_t>& ids) {
  std::sort(ids.begin(), ids.end());
  // After sorting, duplicates sit side by side: 3, 1, 3 sorts to 1, 3, 3, and adjacent_find finds
  // the pair.
  return std::adjacent_find(ids.begin(), ids.end()) != ids.end();
}

}  // namespace

bool outlineStep(std::uint8_t type, std::span<const std::uint8_t> payload, TStepOutline& outline,
                 std::string& why) {
  // The outline is reset first, so a reused outline carries nothing over from an earlier record.
  outline = TStepOutline{};
  Reader in(payload);
  std::size_t count = 0;
  // IDs go into a list of 4 bytes each, never more than the record's own bytes.
  std::vector<std::int32_t> ids;
  switch (static_cast<TStepType>(type)) {
    case TStepType::Append: {
      if (!readVerb(in, outline.verb) || !in.count(kSpriteHead, count)) break;
      for (std::size_t i = 0; i < count; ++i) {
        if (!skipSprite(in, outline.spriteWithoutImage)) break;
      }
      break;
    }
    case TStepType::Clone:
    case TStepType::Replace:
    case TStepType::Flags: {
      const auto kind = static_cast<TStepType>(type);
      // A Replace entry is an i32 and a sprite head, so at least 6 bytes; a Clone or Flags entry
      // is an i32 and one byte.
      const std::size_t entry = kind == TStepType::Replace ? 4 + kSpriteHead : 5;
      if (!in.count(entry, count)) break;
      // The reserve is bounded by the payload: count was checked at 5 or more bytes per entry, and
      // each ID takes 4.
      ids.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        std::int32_t id = 0;
        if (!in.i32(id)) break;
        noteId(outline, id);
        ids.push_back(id);
        if (kind == TStepType::Replace) {
          if (!skipSprite(in, outline.spriteWithoutImage)) break;
        } else {
          std::uint8_t value = 0;
          if (!in.u8(value)) break;
          if (kind == TStepType::Flags && value > 1) {
            in.fail();
            break;
          }
        }
      }
      // Clone is not checked for repeated sources; only Replace and Flags are.
      if (kind != TStepType::Clone) outline.namesTwice = hasTwice(ids);
      break;
    }
    case TStepType::Undo:
    case TStepType::Redo:
      break;
    case TStepType::Remove: {
      std::uint32_t removed = 0;
      // For Remove, the outline's count is the number of sprites removed; a short payload is
      // caught by parsedWhole.
      in.u32(removed);
      count = removed;
      break;
    }
    case TStepType::Objects: {
      std::uint32_t removed = 0;
      if (!in.u32(removed) || !in.count(kSpriteHead, count)) break;
      // Objects keeps `removed` apart from `count`, which is the number of sprites it appends.
      outline.removed = removed;
      bool read = true;
      for (std::size_t i = 0; i < count && read; ++i) {
        read = skipSprite(in, outline.spriteWithoutImage);
      }
      // With a null target, getObjects checks the object file and skips its bytes without copying
      // them.
      if (read) getObjects(in, nullptr);
      break;
    }
    default:
      why = "a record of type " + std::to_string(type) + " is no edit step";
      return false;
  }
  if (!parsedWhole(in, type, why)) return false;
  const std::size_t removed = outline.removed;
  outline.type = static_cast<TStepType>(type);
  // count is stored only once the payload parses; Undo and Redo leave it at 0.
  outline.count = count;
  outline.removed = removed;
  return true;
}

}  // namespace tess::recovery
