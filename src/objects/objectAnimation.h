#pragma once

// When an animated sprite block shows which frame: a pure function of elapsed milliseconds, so
// that a view asks a clock for the time and tests give it the time they want.

#include <cstdint>
#include <vector>

#include "objects/objectTypes.h"

namespace tess::objects {

// A frame's duration where the file stores none (a layout without frame durations), and where
// it stores 0 for both its minimum and its maximum.
inline constexpr std::uint32_t kDefaultFrameMs = 100;

// How a block's frames play in a view.
//
// Durations: the client picks each frame's time between its minimum and maximum at random; a
// view plays each frame for its minimum, so that what it shows can be told in advance (a frame
// whose minimum is 0 plays for its maximum, and one of 0 and 0 for kDefaultFrameMs). A block
// without an animation (a layout without frame durations) plays kDefaultFrameMs a frame, for
// ever, asynchronously from frame 0.
struct TFrameTiming {
  std::vector<std::uint32_t> durations;  // one per frame, each above 0
  bool synchronous = false;              // follows the shared clock rather than its own start
  // 0 for ever; n > 0: n times through, then the last frame stays; -1: ping-pong (0, 1, ..,
  // n-1, n-2, .., 1, 0, ..) for ever. Any other value plays for ever.
  std::int32_t loops = 0;
  // The frame an asynchronous animation starts at. A random start (-1 in the file) is frame 0
  // here, so that a view shows the same thing every time.
  std::uint32_t start = 0;

  friend bool operator==(const TFrameTiming&, const TFrameTiming&) = default;
};

// The timing of `block`, as above.
[[nodiscard]] TFrameTiming frameTiming(const TSpriteBlock& block);

// The frame shown, and how long it stays.
struct TFrameAt {
  std::uint32_t frame = 0;
  // Milliseconds until the frame changes; 0 when it never changes again (one frame, or the
  // last loop played).
  std::uint64_t untilNext = 0;

  friend bool operator==(const TFrameAt&, const TFrameAt&) = default;
};

// The frame `timing` shows at a moment given twice: `sinceEpoch` on the clock every view shares
// (milliseconds since a fixed moment; a synchronous animation follows it, so that every view
// of it shows the same frame), and `sinceStart`, the milliseconds since this view started
// playing (an asynchronous animation starts at its start frame then, as if it had played the
// frames before that one already: a finite loop count counts from frame 0).
[[nodiscard]] TFrameAt frameAt(const TFrameTiming& timing, std::uint64_t sinceEpoch,
                               std::uint64_t sinceStart) noexcept;

}  // namespace tess::objects
