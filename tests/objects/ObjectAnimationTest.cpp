// Which frame an animated block shows at a moment: durations from the file (each frame's
// minimum), 100 ms a frame where it has none, loop counts, ping-pong, synchronous and
// asynchronous starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/objectAnimation.h"

namespace tess::objects {
namespace {

TSpriteBlock animated(std::vector<TFrameDuration> durations, std::uint8_t mode, std::int32_t loops,
                      std::int8_t start) {
  TSpriteBlock block;
  block.shape.frames = static_cast<std::uint8_t>(durations.size());
  block.sprites.assign(durations.size(), 1);
  TAnimation animation;
  animation.mode = mode;
  animation.loops = loops;
  animation.start = start;
  animation.durations = std::move(durations);
  block.animation = animation;
  return block;
}

TEST(ObjectAnimation, TimingFromTheFile) {
  // Each frame's minimum; a minimum of 0 takes the maximum; 0 and 0 take 100 ms.
  const TFrameTiming timing =
      frameTiming(animated({{150, 300}, {0, 80}, {0, 0}, {40, 40}}, 1, 3, 2));
  EXPECT_EQ(timing.durations, (std::vector<std::uint32_t>{150, 80, 100, 40}));
  EXPECT_TRUE(timing.synchronous);
  EXPECT_EQ(timing.loops, 3);
  EXPECT_EQ(timing.start, 2u);
  // A random start, or one past the frames, is frame 0.
  EXPECT_EQ(frameTiming(animated({{10, 10}, {10, 10}}, 0, 0, -1)).start, 0u);
  EXPECT_EQ(frameTiming(animated({{10, 10}, {10, 10}}, 0, 0, 5)).start, 0u);

  // Without durations in the file: 100 ms a frame, for ever, from frame 0.
  TSpriteBlock plain;
  plain.shape.frames = 3;
  plain.sprites.assign(3, 1);
  const TFrameTiming byDefault = frameTiming(plain);
  EXPECT_EQ(byDefault.durations, (std::vector<std::uint32_t>(3, kDefaultFrameMs)));
  EXPECT_FALSE(byDefault.synchronous);
  EXPECT_EQ(byDefault.loops, 0);
  EXPECT_EQ(byDefault.start, 0u);
}

struct Moment {
  const char* what;
  TFrameTiming timing;
  std::uint64_t sinceEpoch;
  std::uint64_t sinceStart;
  TFrameAt expected;
};

TFrameTiming timing(std::vector<std::uint32_t> durations, bool synchronous, std::int32_t loops,
                    std::uint32_t start) {
  return {std::move(durations), synchronous, loops, start};
}

TEST(ObjectAnimation, FrameAtAMoment) {
  const std::vector<std::uint32_t> three = {100, 200, 300};  // a cycle of 600 ms
  const Moment moments[] = {
      // For ever, asynchronous from frame 0: the time since the start counts, not the epoch.
      {"start", timing(three, false, 0, 0), 99999, 0, {0, 100}},
      {"inside frame 0", timing(three, false, 0, 0), 5, 99, {0, 1}},
      {"frame 1", timing(three, false, 0, 0), 5, 100, {1, 200}},
      {"frame 2", timing(three, false, 0, 0), 5, 450, {2, 150}},
      {"wraps", timing(three, false, 0, 0), 5, 600, {0, 100}},
      {"many cycles on", timing(three, false, 0, 0), 5, 600 * 1000 + 350, {2, 250}},
      // Asynchronous from frame 2: as if frames 0 and 1 had played.
      {"start frame", timing(three, false, 0, 2), 5, 0, {2, 300}},
      {"after the start frame", timing(three, false, 0, 2), 5, 300, {0, 100}},
      // Synchronous: the shared clock counts, the view's start and start frame do not.
      {"synchronous", timing(three, true, 0, 2), 1350, 0, {1, 150}},
      {"synchronous wraps", timing(three, true, 0, 0), 1800, 7, {0, 100}},
      // Twice through, then the last frame stays.
      {"second loop", timing(three, false, 2, 0), 0, 700, {1, 200}},
      {"last frame of the last loop", timing(three, false, 2, 0), 0, 1199, {2, 1}},
      {"after the loops", timing(three, false, 2, 0), 0, 1200, {2, 0}},
      {"long after the loops", timing(three, false, 2, 0), 0, 1u << 30, {2, 0}},
      {"synchronous loops end on the shared clock", timing(three, true, 1, 0), 600, 0, {2, 0}},
      // Ping-pong: 0 1 2 1 0 1 2 ..., a cycle of 100+200+300+200 = 800 ms.
      {"ping-pong up", timing(three, false, -1, 0), 0, 350, {2, 250}},
      {"ping-pong back", timing(three, false, -1, 0), 0, 650, {1, 150}},
      {"ping-pong again", timing(three, false, -1, 0), 0, 800, {0, 100}},
      {"ping-pong synchronous", timing(three, true, -1, 0), 1450, 0, {1, 150}},
      // One frame never changes.
      {"one frame", timing({100}, false, 0, 0), 0, 12345, {0, 0}},
      // Two-frame ping-pong is a plain loop.
      {"two frames ping-pong", timing({50, 70}, false, -1, 0), 0, 130, {0, 40}},
  };
  for (const Moment& moment : moments) {
    EXPECT_EQ(frameAt(moment.timing, moment.sinceEpoch, moment.sinceStart), moment.expected)
        << moment.what;
  }
}

TEST(ObjectAnimation, HugeLoopCountsAndTimesDoNotOverflow) {
  const TFrameTiming endless = timing({4000000000u, 4000000000u}, false, 0x7FFFFFFF, 1);
  const TFrameAt at = frameAt(endless, 0, ~std::uint64_t{0} - 5);
  EXPECT_LT(at.frame, 2u);
}

}  // namespace
}  // namespace tess::objects
