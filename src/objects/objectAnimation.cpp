/*
 * Turns a sprite block's stored animation into per-frame view durations, then maps elapsed
 * milliseconds onto a frame. frameAt walks one cycle of steps, where ping-pong adds the way back,
 * and answers with the frame and the time left in it.
 */
#include "objects/objectAnimation.h"

#include <limits>

namespace tess::objects {

TFrameTiming frameTiming(const TSpriteBlock& block) {
  TFrameTiming timing;
  // A block claiming 0 frames is timed as one frame.
  const std::uint32_t frames = block.shape.frames == 0 ? 1 : block.shape.frames;
  timing.durations.assign(frames, kDefaultFrameMs);
  if (!block.animation) return timing;
  const TAnimation& animation = *block.animation;
  // Frames past the durations the animation stores keep kDefaultFrameMs.
  for (std::uint32_t f = 0; f < frames && f < animation.durations.size(); ++f) {
    const TFrameDuration& duration = animation.durations[f];
    timing.durations[f] = duration.minimum > 0   ? duration.minimum
                          : duration.maximum > 0 ? duration.maximum
                                                 : kDefaultFrameMs;
  }
  timing.synchronous = animation.mode == 1;
  timing.loops = animation.loops;
  timing.start = animation.start >= 0 && static_cast<std::uint32_t>(animation.start) < frames
                     ? static_cast<std::uint32_t>(animation.start)
                     : 0;
  return timing;
}

namespace {

// Step `step` of the sequence: frame 0 .. n-1, then for ping-pong n-2 .. 1.
std::uint32_t frameOfStep(std::uint32_t step, std::uint32_t frames) noexcept {
  // With 4 frames, steps 4 and 5 give 2 × 3 − 4 = 2 and 1. Steps 0 to 5 then play 0, 1, 2, 3, 2,
  // 1.
  return step < frames ? step : 2 * (frames - 1) - step;
}

}  // namespace

TFrameAt frameAt(const TFrameTiming& timing, std::uint64_t sinceEpoch,
                 std::uint64_t sinceStart) noexcept {
  const auto frames = static_cast<std::uint32_t>(timing.durations.size());
  if (frames <= 1) return {};
  const bool pingPong = timing.loops == -1;
  // Ping-pong plays the end frames once per cycle. With durations 100, 200 and 300, the steps are
  // 0, 1, 2, 1 and the cycle is 800.
  const std::uint32_t steps = pingPong ? 2 * frames - 2 : frames;
  const auto duration = [&](std::uint32_t step) -> std::uint64_t {
    const std::uint32_t d = timing.durations[frameOfStep(step, frames)];
    // Guards timings that are not made by frameTiming, so the cycle is never 0 once there are two
    // or more frames.
    return d == 0 ? kDefaultFrameMs : d;
  };
  std::uint64_t cycle = 0;
  for (std::uint32_t step = 0; step < steps; ++step) cycle += duration(step);

  std::uint64_t t = sinceEpoch;
  if (!timing.synchronous) {
    std::uint64_t before = 0;
    // The time spent in the frames before start, so an asynchronous view begins at its start
    // frame. Saturates rather than wraps.
    for (std::uint32_t step = 0; step < timing.start && step < frames; ++step) {
      before += duration(step);
    }
    t = sinceStart > std::numeric_limits<std::uint64_t>::max() - before
            ? std::numeric_limits<std::uint64_t>::max()
            : sinceStart + before;
  }
  if (timing.loops > 0) {
    const auto loops = static_cast<std::uint64_t>(timing.loops);
    // If loops × cycle would overflow the count can never be reached, and the animation plays on.
    if (loops <= std::numeric_limits<std::uint64_t>::max() / cycle && t >= loops * cycle) {
      return {frames - 1, 0};
    }
  }
  std::uint64_t into = t % cycle;
  for (std::uint32_t step = 0; step < steps; ++step) {
    const std::uint64_t d = duration(step);
    // Example: durations 100, 200 and 300 with t = 450 leave 350 after frame 0 and 150 after frame
    // 1. That lands in frame 2 with 150 left.
    if (into < d) return {frameOfStep(step, frames), d - into};
    into -= d;
  }
  return {0, duration(0)};  // not reached: `into` is below the cycle
}

}  // namespace tess::objects
