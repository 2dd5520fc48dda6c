#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tess {

class TFileSink;

// Appends whole buffers to a sink on a thread of its own, so that the next buffer is filled
// while the system copies the last one: a large file then costs about its writing alone, not
// its writing and its making one after the other. Only this thread writes to the sink between
// the first append and the drain that follows.
class TWriteBehind {
 public:
  // Both buffers get room for `bytes` up front, so that filling them never reallocates.
  TWriteBehind(TFileSink& sink, std::size_t bytes);
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;
  // Waits for the write under way; a failure no drain collected goes with it.
  ~TWriteBehind();

  // Hands `buffer` over to be appended and gives back an empty one to fill. Waits while the
  // previous buffer is still being written; throws what a write before failed with, after
  // which nothing more is written.
  void append(std::vector<std::uint8_t>& buffer);
  // Waits until everything handed over is written; throws what a write failed with.
  void drain();

 private:
  void run(const std::stop_token& stop);
  // With the lock held: waits until the writing thread is idle, and throws its failure.
  void waitIdle(std::unique_lock<std::mutex>& lock);

  TFileSink& FSink;
  std::mutex FLock;
  std::condition_variable_any FChanged;
  std::vector<std::uint8_t> FQueued;
  bool FBusy = false;
  std::exception_ptr FFailure;
  // Last, so that it starts once everything it uses is there, and stops before any of it goes.
  std::jthread FThread;
};

}  // namespace tess
