#pragma once

// The edit steps a journal records, one step to a record (format and error convention in
// recovery/TJournal.h). A step holds what replaying it in the forward direction needs, and no
// more: what it undoes is whatever the replay found in place, as when the user did it.
//
// Payloads, all numbers little-endian; a count is always checked against the bytes that follow
// it before anything is made for it:
//
//   Append   u8 verb length, the verb ("Add", "Import", "Paste"), u32 count, count sprites
//   Clone    u32 count, count × (i32 source ID, u8 draw mode)
//   Replace  u32 count, count × (i32 ID, sprite)
//   Flags    u32 count, count × (i32 ID, u8 empty)
//   Undo, Redo  nothing
//   Remove   u32 count: the last count sprites taken out (an Add or Clone that was done before
//            the journal started, undone)
//
// where a sprite is u8 flags (bit 0: empty, bit 1: has an image, others zero), u8 draw mode,
// and with an image 1024 pixels as u32 (0xAARRGGBB).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tess::recovery {

// Record types of the steps.
enum class TStepType : std::uint8_t { Append = 1, Clone, Replace, Flags, Undo, Redo, Remove };

inline constexpr std::size_t kStepPixels = 32 * 32;
inline constexpr std::size_t kMaxStepVerb = 32;

// A sprite as a step leaves it: its empty flag, the way Clone copies it, and its image, if any.
struct TStepSprite {
  bool empty = true;
  std::uint8_t drawMode = 0;
  // kStepPixels pixels, or none.
  std::vector<std::uint32_t> pixels;

  friend bool operator==(const TStepSprite&, const TStepSprite&) = default;
};

struct TAppendStep {
  std::string verb;
  std::vector<TStepSprite> sprites;
  friend bool operator==(const TAppendStep&, const TAppendStep&) = default;
};
struct TCloneStep {
  struct Source {
    std::int32_t id = 0;
    std::uint8_t drawMode = 0;
    friend bool operator==(const Source&, const Source&) = default;
  };
  std::vector<Source> sources;
  friend bool operator==(const TCloneStep&, const TCloneStep&) = default;
};
struct TReplaceStep {
  struct Image {
    std::int32_t id = 0;
    TStepSprite sprite;
    friend bool operator==(const Image&, const Image&) = default;
  };
  std::vector<Image> images;
  friend bool operator==(const TReplaceStep&, const TReplaceStep&) = default;
};
struct TFlagsStep {
  struct Flag {
    std::int32_t id = 0;
    bool empty = false;
    friend bool operator==(const Flag&, const Flag&) = default;
  };
  std::vector<Flag> flags;
  friend bool operator==(const TFlagsStep&, const TFlagsStep&) = default;
};
struct TUndoStep {
  friend bool operator==(const TUndoStep&, const TUndoStep&) = default;
};
struct TRedoStep {
  friend bool operator==(const TRedoStep&, const TRedoStep&) = default;
};

struct TRemoveStep {
  std::uint32_t count = 0;
  friend bool operator==(const TRemoveStep&, const TRemoveStep&) = default;
};

using TJournalStep = std::variant<TAppendStep, TCloneStep, TReplaceStep, TFlagsStep, TUndoStep,
                                  TRedoStep, TRemoveStep>;

// The record type of `step`.
[[nodiscard]] TStepType stepType(const TJournalStep& step) noexcept;
// The payload of `step`. False, with the reason in `why`, for a step a record cannot hold: a
// verb longer than kMaxStepVerb, an image of another size, a payload above kMaxJournalRecord.
[[nodiscard]] bool encodeStep(const TJournalStep& step, std::vector<std::uint8_t>& payload,
                              std::string& why);
// The step a record of `type` holds. False, with the reason in `why`, for an unknown type or a
// payload that does not parse exactly.
[[nodiscard]] bool decodeStep(std::uint8_t type, std::span<const std::uint8_t> payload,
                              TJournalStep& step, std::string& why);

}  // namespace tess::recovery
