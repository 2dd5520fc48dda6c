/*
 * Writes filled buffers to the sink on one thread of its own while the caller fills the next. The
 * caller and the thread trade buffers by swapping vectors under FLock, and FBusy with FChanged
 * tells each side when to go on. The first write failure is kept and rethrown by every later
 * append or drain.
 */
#include "fileio/WriteBehind.h"

#include <utility>

#include "fileio/AtomicFile.h"

namespace tess {

TWriteBehind::TWriteBehind(TFileSink& sink, std::size_t bytes) : FSink(sink) {
  FQueued.reserve(bytes);
  FThread = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

TWriteBehind::~TWriteBehind() {
  FThread.request_stop();
  // The jthread waits for the thread; a write under way is finished first.
}

void TWriteBehind::run(const std::stop_token& stop) {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    // Returns false only when a stop is asked while idle. With a buffer queued the predicate
    // holds, so a pending write still goes out.
    if (!FChanged.wait(lock, stop, [&] { return FBusy; })) return;
    lock.unlock();
    std::exception_ptr failure;
    try {
      // The queued buffer is this thread's alone while busy.
      FSink.write(FQueued.data(), FQueued.size());
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    // clear keeps the capacity, so the buffer the next append hands back needs no reallocation.
    FQueued.clear();
    if (failure && !FFailure) FFailure = failure;
    FBusy = false;
    FChanged.notify_all();
  }
}

void TWriteBehind::waitIdle(std::unique_lock<std::mutex>& lock) {
  FChanged.wait(lock, [&] { return !FBusy; });
  if (FFailure) std::rethrow_exception(FFailure);
}

void TWriteBehind::append(std::vector<std::uint8_t>& buffer) {
  std::unique_lock<std::mutex> lock(FLock);
  waitIdle(lock);
  std::swap(FQueued, buffer);
  // An empty buffer leaves the thread asleep, so appending nothing writes nothing.
  FBusy = !FQueued.empty();
  FChanged.notify_all();
}

void TWriteBehind::drain() {
  std::unique_lock<std::mutex> lock(FLock);
  waitIdle(lock);
}

}  // namespace tess
