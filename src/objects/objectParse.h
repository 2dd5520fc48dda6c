#pragma once

// The walk over one object's bytes that reading, decoding and "used by" share. Every length is
// checked against the bytes left before it is used, so that a hostile file can only fail the
// walk; nothing is allocated here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "objects/objectLayout.h"
#include "objects/objectProperties.h"
#include "objects/objectTypes.h"

namespace tess::objects::detail {

inline std::uint16_t le16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t le32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Where a walk stopped, and why.
struct TWalkFailure {
  std::uint64_t offset = 0;
  std::string reason;
};

// The bytes of a file and a position in them.
struct TCursor {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;

  std::size_t left() const noexcept { return size - pos; }
  bool has(std::uint64_t n) const noexcept { return n <= left(); }
  const std::uint8_t* here() const noexcept { return data + pos; }
};

// The animation of a block as stored: mode, loop count, start frame, then `frames` pairs of
// minimum and maximum durations at `durations`.
struct TAnimationBytes {
  std::uint8_t mode = 0;
  std::int32_t loops = 0;
  std::int8_t start = 0;
  const std::uint8_t* durations = nullptr;
};

// What a walk reports; a visitor hides the members it wants. Each gets the position of what it
// is told about.
struct TIgnoreAll {
  void property(const TPropertyInfo&, const std::uint8_t* /*payload*/, std::size_t /*at*/) {}
  void texture(std::size_t /*at*/) {}
  void group(std::uint8_t /*type*/) {}
  void block(const TBlockShape&, const TAnimationBytes*, const std::uint8_t* /*ids*/) {}
};

inline std::string hexByte(std::uint8_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[value >> 4] + kDigits[value & 15];
}

inline bool fail(TWalkFailure& failure, std::size_t at, std::string reason) {
  failure.offset = at;
  failure.reason = std::move(reason);
  return false;
}

template <typename Visitor>
bool walkProperties(TCursor& in, const TObjectLayout& layout, Visitor& visit,
                    TWalkFailure& failure) {
  for (;;) {
    if (!in.has(1)) return fail(failure, in.pos, "the file ends before its property list does");
    const std::size_t at = in.pos;
    const std::uint8_t id = in.data[in.pos++];
    if (id == 0xFF) return true;
    const auto info = propertyWithId(layout.family, id);
    if (!info) {
      return fail(failure, at,
                  "property " + hexByte(id) + " is not in the " +
                      std::string(familyName(layout.family)) + " table");
    }
    const std::uint8_t* const payload = in.here();
    switch (info->payload) {
      case TPayload::None:
        break;
      case TPayload::U16:
      case TPayload::TwoU16: {
        const std::size_t size = info->payload == TPayload::U16 ? 2 : 4;
        if (!in.has(size)) {
          return fail(failure, at,
                      "the file ends inside property " + std::string(propertyName(info->property)));
        }
        in.pos += size;
        break;
      }
      case TPayload::Market: {
        if (!in.has(8)) return fail(failure, at, "the file ends inside the market property");
        const std::size_t length = le16(in.here() + 6);
        if (!in.has(8 + std::uint64_t{length} + 4)) {
          return fail(failure, at,
                      "the market name of " + std::to_string(length) +
                          " bytes and the numbers after it run past the end of the file");
        }
        in.pos += 8 + length + 4;
        break;
      }
    }
    visit.property(*info, payload, at);
  }
}

template <typename Visitor>
bool walkBlock(TCursor& in, const TObjectLayout& layout, Visitor& visit, TWalkFailure& failure) {
  const std::size_t at = in.pos;
  const auto ended = [&] {
    return fail(failure, at, "the file ends inside a sprite block's sizes");
  };
  if (!in.has(2)) return ended();
  TBlockShape shape;
  shape.width = in.data[in.pos];
  shape.height = in.data[in.pos + 1];
  in.pos += 2;
  if (shape.storesExactSize()) {
    if (!in.has(1)) return ended();
    shape.exactSize = in.data[in.pos++];
  }
  const std::size_t sizes = layout.hasPatternZ() ? 5 : 4;
  if (!in.has(sizes)) return ended();
  const std::uint8_t* p = in.here();
  shape.layers = *p++;
  shape.patternX = *p++;
  shape.patternY = *p++;
  shape.patternZ = layout.hasPatternZ() ? *p++ : 1;
  shape.frames = *p++;
  in.pos += sizes;

  TAnimationBytes animation;
  const bool animated = layout.frameDurations && shape.frames > 1;
  if (animated) {
    const std::uint64_t size = 6 + std::uint64_t{8} * shape.frames;
    if (!in.has(size)) {
      return fail(
          failure, in.pos,
          "the file ends inside the durations of " + std::to_string(shape.frames) + " frames");
    }
    animation.mode = in.data[in.pos];
    animation.loops = static_cast<std::int32_t>(le32(in.here() + 1));
    animation.start = static_cast<std::int8_t>(in.data[in.pos + 5]);
    animation.durations = in.here() + 6;
    in.pos += size;
  }
  // Up to 255^7 IDs: refused before anything counts on them.
  const std::uint64_t count = shape.spriteCount();
  const std::uint64_t left = in.left() / layout.spriteIdBytes();
  if (count > left) {
    return fail(failure, at,
                "a sprite block of " + std::to_string(count) +
                    " sprite IDs, where the file has room for " + std::to_string(left));
  }
  const std::uint8_t* const ids = in.here();
  in.pos += static_cast<std::size_t>(count) * layout.spriteIdBytes();
  visit.block(shape, animated ? &animation : nullptr, ids);
  return true;
}

// One object: its property list, then its texture. On success `in` stands past it.
template <typename Visitor>
bool walkObject(TCursor& in, const TObjectLayout& layout, TObjectCategory category, Visitor& visit,
                TWalkFailure& failure) {
  if (!walkProperties(in, layout, visit, failure)) return false;
  visit.texture(in.pos);
  if (category != TObjectCategory::Outfit || !layout.frameGroups) {
    visit.group(0);
    return walkBlock(in, layout, visit, failure);
  }
  if (!in.has(1)) return fail(failure, in.pos, "the file ends before the frame group count");
  const std::uint8_t groups = in.data[in.pos++];
  for (std::uint8_t g = 0; g < groups; ++g) {
    if (!in.has(1)) return fail(failure, in.pos, "the file ends before a frame group's type");
    visit.group(in.data[in.pos++]);
    if (!walkBlock(in, layout, visit, failure)) return false;
  }
  return true;
}

}  // namespace tess::objects::detail
