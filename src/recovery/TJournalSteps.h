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
//   Objects  u32 removed, u32 count, count sprites, u8 1 when an object file follows (else 0):
//            u16 path length, the path (UTF-8), u8 family, u8 options, u32 size, the file's
//            bytes. The last `removed` sprites are taken out, the sprites appended, and the
//            object file put in place of the one open (Import objects, or its undoing)
//
// where a sprite is u8 flags (bit 0: empty, bit 1: has an image, others zero), u8 draw mode,
// and with an image 1024 pixels as u32 (0xAARRGGBB).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace tess::recovery {

// Record types of the steps.
enum class TStepType : std::uint8_t {
  Append = 1,
  Clone,
  Replace,
  Flags,
  Undo,
  Redo,
  Remove,
  Objects,
  // The last type there is.
  Last = Objects
};

inline constexpr std::size_t kStepPixels = 32 * 32;
inline constexpr std::size_t kMaxStepVerb = 32;

// The pixels of one sprite a step holds: none, or exactly kStepPixels. One word, since a step
// may hold millions of sprites without images, and a decoded step is to take no more than a small
// multiple of its record.
class TStepPixels {
 public:
  TStepPixels() noexcept = default;
  // `pixels` must hold none or kStepPixels values; any other size throws std::invalid_argument.
  TStepPixels(const std::vector<std::uint32_t>& pixels);  // NOLINT: built from a plain list
  TStepPixels(const TStepPixels& other);
  TStepPixels& operator=(const TStepPixels& other);
  TStepPixels(TStepPixels&&) noexcept = default;
  TStepPixels& operator=(TStepPixels&&) noexcept = default;

  [[nodiscard]] bool empty() const noexcept { return !FPixels; }
  [[nodiscard]] std::size_t size() const noexcept { return FPixels ? kStepPixels : 0; }
  [[nodiscard]] const std::uint32_t* data() const noexcept { return FPixels.get(); }
  [[nodiscard]] std::uint32_t* data() noexcept { return FPixels.get(); }
  [[nodiscard]] const std::uint32_t* begin() const noexcept { return data(); }
  [[nodiscard]] const std::uint32_t* end() const noexcept { return data() + size(); }
  std::uint32_t operator[](std::size_t i) const noexcept { return FPixels[i]; }
  // Copies [first, last), which must be none or kStepPixels values.
  void assign(const std::uint32_t* first, const std::uint32_t* last);
  // kStepPixels pixels whose values are to be written.
  std::uint32_t* allocate();
  void clear() noexcept { FPixels.reset(); }

  friend bool operator==(const TStepPixels& a, const TStepPixels& b) noexcept;

 private:
  std::unique_ptr<std::uint32_t[]> FPixels;
};

// A sprite as a step leaves it: its empty flag, a draw mode that older journals kept for Clone,
// and its image, if any.
struct TStepSprite {
  bool empty = true;
  std::uint8_t drawMode = 0;
  TStepPixels pixels;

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

// An object file as a step leaves it open: where it was, its layout (the family's number and the
// options as bits: 1 extended IDs, 2 frame durations, 4 frame groups) and its bytes.
struct TStepObjects {
  std::string path;
  std::uint8_t family = 0;
  std::uint8_t options = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const TStepObjects&, const TStepObjects&) = default;
};
inline constexpr std::size_t kMaxStepPath = 4096;

struct TObjectsStep {
  std::uint32_t removed = 0;
  std::vector<TStepSprite> sprites;
  // None: no object file is open after the step.
  std::optional<TStepObjects> objects;
  friend bool operator==(const TObjectsStep&, const TObjectsStep&) = default;
};

using TJournalStep = std::variant<TAppendStep, TCloneStep, TReplaceStep, TFlagsStep, TUndoStep,
                                  TRedoStep, TRemoveStep, TObjectsStep>;

// A record's type is its step's place in TJournalStep, counted from 1: the two lists must not
// drift apart.
template <TStepType type, typename Step>
inline constexpr bool kStepAt =
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(type) - 1, TJournalStep>,
                   Step>;
static_assert(kStepAt<TStepType::Append, TAppendStep> && kStepAt<TStepType::Clone, TCloneStep> &&
              kStepAt<TStepType::Replace, TReplaceStep> && kStepAt<TStepType::Flags, TFlagsStep> &&
              kStepAt<TStepType::Undo, TUndoStep> && kStepAt<TStepType::Redo, TRedoStep> &&
              kStepAt<TStepType::Remove, TRemoveStep> &&
              kStepAt<TStepType::Objects, TObjectsStep> &&
              std::variant_size_v<TJournalStep> == static_cast<std::size_t>(TStepType::Last));

// What a step is and how many sprites it names, read without making anything of its entries: for
// listing journals and checking that their steps fit a file before any memory is spent on them.
struct TStepOutline {
  TStepType type = TStepType::Undo;
  // The verb of an Append step.
  std::string verb;
  // Sprites appended, cloned, replaced, flagged or removed.
  std::size_t count = 0;
  // An Objects step's sprites taken out before its own are appended.
  std::size_t removed = 0;
  // An added or replacing sprite that is not empty comes without an image; a Replace or Flags
  // step names a sprite twice; the lowest and highest IDs named (0: none).
  bool spriteWithoutImage = false;
  bool namesTwice = false;
  std::int32_t lowestId = 0;
  std::int32_t highestId = 0;
};

// The outline of a record of `type`. False, with the reason in `why`, where decodeStep would
// refuse it.
[[nodiscard]] bool outlineStep(std::uint8_t type, std::span<const std::uint8_t> payload,
                               TStepOutline& outline, std::string& why);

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
