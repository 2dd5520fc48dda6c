// Large loads, read on a second thread while the calling one looks at the bytes, must end
// whatever the input does: end early, shrink, fail, or end just as the caller has caught up. A
// load that waits for ever fails here by the time limit ctest gives these tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "sprite/TNStream.h"
#include "support/Sanitized.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using testing::TempDir;

// Large enough to be read on a second thread.
constexpr std::size_t kLarge = std::size_t{9} << 20;
constexpr std::size_t kSlice = TNStream::kReadSlice;
// How often each race is run: which thread gets where first is the scheduler's to say. Under
// AddressSanitizer every load is several times slower; fewer rounds still meet every order.
constexpr int kRounds = testing::kSanitized ? 60 : 300;
constexpr int kShrinkRounds = testing::kSanitized ? 10 : 40;
constexpr int kLoads = testing::kSanitized ? 60 : 300;

std::uint8_t byteAt(std::size_t offset) noexcept {
  return static_cast<std::uint8_t>(offset * 2654435761u >> 13);
}

// Set once by one thread, waited for by another. (Not a std::binary_semaphore: where the library
// builds one on atomic waits without a futex, as MinGW's does, it can miss the release.)
class Signal {
 public:
  void set() {
    {
      const std::lock_guard<std::mutex> lock(FLock);
      FSet = true;
    }
    FChanged.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [&] { return FSet; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FSet = false;
};

// Promises `promised` bytes, hands out `given` of them a slice at a time (each slice all of the
// byte its first offset has), and then, once the caller has seen every byte given (it says so
// through caughtUp()), ends or fails.
class StandIn final : public TStreamInput {
 public:
  enum class End { Ends, Throws };
  StandIn(std::size_t promised, std::size_t given, End end)
      : FPromised(promised), FGiven(given), FEnd(end) {}

  std::uint64_t sizeHint() const noexcept override { return FPromised; }
  std::size_t read(void* buffer, std::size_t size) override {
    if (FSent == FGiven) {
      // Only once the caller has looked at every byte and gone back to wait for more.
      if (!FEnded) FSeen.wait();
      FEnded = true;
      if (FEnd == End::Throws) throw std::runtime_error("the disk went away");
      return 0;
    }
    const std::size_t count = std::min({size, kSlice, FGiven - FSent});
    auto* const out = static_cast<std::uint8_t*>(buffer);
    std::memset(out, byteAt(FSent), count);
    FSent += count;
    return count;
  }
  // Called by the caller's slice handler with what it has been given so far.
  void caughtUp(std::size_t filled) {
    if (filled == FGiven) FSeen.set();
  }

 private:
  std::size_t FPromised;
  std::size_t FGiven;
  End FEnd;
  std::size_t FSent = 0;
  bool FEnded = false;
  Signal FSeen;
};

// The input ends, or fails, exactly while the caller has looked at every byte and waits for the
// next: nothing is left to change what it waits on but the end itself. Many times over, since
// which of the two threads gets there first is the scheduler's to say.
TEST(TNStreamLoadTest, AnInputThatEndsWhileTheCallerHasCaughtUpEndsTheLoad) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    StandIn input(2 * kLarge, 3 * kSlice, StandIn::End::Ends);
    TNStream stream;
    std::size_t slices = 0;
    stream.LoadFrom(input, [&](const std::uint8_t*, std::size_t filled) {
      ++slices;
      input.caughtUp(filled);
    });
    ASSERT_EQ(stream.size(), 3 * kSlice);
    EXPECT_EQ(stream.bytes()[3 * kSlice - 1], byteAt(2 * kSlice));
    EXPECT_GE(slices, 1u);
  }
}

TEST(TNStreamLoadTest, AReadThatFailsEndsTheLoadWithItsErrorAndKeepsTheContents) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    StandIn input(kLarge, 2 * kSlice, StandIn::End::Throws);
    TNStream stream;
    stream.bytes().assign(3, 7);
    try {
      stream.LoadFrom(input,
                      [&](const std::uint8_t*, std::size_t filled) { input.caughtUp(filled); });
      FAIL() << "the load did not fail";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "the disk went away");
    }
    EXPECT_EQ(stream.size(), 3u);
  }
}

// A failure before a single byte arrived, and a caller that fails, end the load too.
TEST(TNStreamLoadTest, AFailureAtEitherEndStopsTheReading) {
  StandIn empty(kLarge, 0, StandIn::End::Throws);
  TNStream stream;
  empty.caughtUp(0);
  EXPECT_THROW(stream.LoadFrom(empty, [](const std::uint8_t*, std::size_t) {}), std::runtime_error);

  StandIn endless(kLarge, kLarge, StandIn::End::Ends);
  EXPECT_THROW(
      stream.LoadFrom(endless, [](const std::uint8_t*,
                                  std::size_t) { throw std::logic_error("the caller gave up"); }),
      std::logic_error);
}

void writeLargeFile(const std::string& path, std::size_t size) {
  std::vector<char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(byteAt(i));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

// What the load got is what the file held there, up to where it was cut. Beyond, a read that
// met the cut may have been handed zeros in place of bytes that were going.
void expectTheFileUpTo(const TNStream& stream, std::size_t cutTo) {
  const TByteBuffer& bytes = stream.bytes();
  for (std::size_t i = 0; i < bytes.size(); i += 4093) {
    if (i < cutTo) {
      ASSERT_EQ(bytes[i], byteAt(i)) << i << " of " << bytes.size() << ", cut at " << cutTo;
    } else {
      ASSERT_TRUE(bytes[i] == byteAt(i) || bytes[i] == 0) << i << ", cut at " << cutTo;
    }
  }
}

// The file is cut while it is read: to a size the reading has not reached yet, or to exactly
// what the caller has seen, so that the reader finds the end while the caller waits for more.
TEST(TNStreamLoadTest, AFileThatShrinksWhileItIsReadLoadsWhatWasThere) {
  const TempDir dir;
  const std::string path = dir.file("shrinking.bin");
  for (int round = 0; round < kShrinkRounds; ++round) {
    SCOPED_TRACE(round);
    const bool toWhatWasSeen = round % 2 == 0;
    writeLargeFile(path, 2 * kLarge);
    TNStream stream;
    bool cut = false;
    std::size_t cutTo = 0;
    stream.LoadFromFile(path, [&](const std::uint8_t*, std::size_t filled) {
      if (cut) return;
      cut = true;
      cutTo = toWhatWasSeen ? filled : kLarge;
      std::filesystem::resize_file(path, cutTo);
    });
    ASSERT_TRUE(cut);
    EXPECT_GE(stream.size(), cutTo);
    EXPECT_LE(stream.size(), 2 * kLarge);
    expectTheFileUpTo(stream, cutTo);
  }
}

// Keeps the processors busy for as long as it lives.
class BusyThreads {
 public:
  explicit BusyThreads(int count) {
    for (int i = 0; i < count; ++i) {
      FThreads.emplace_back([](std::stop_token stop) {
        std::uint64_t x = 1;
        while (!stop.stop_requested()) {
          for (int k = 0; k < 4096; ++k) x = x * 6364136223846793005u + 1442695040888963407u;
          FSink.fetch_add(x, std::memory_order_relaxed);
        }
      });
    }
  }

 private:
  static inline std::atomic<std::uint64_t> FSink{0};
  std::vector<std::jthread> FThreads;
};

// Every large load ends where the file ends, the caller being caught up or not, with four other
// threads taking the processors.
TEST(TNStreamLoadTest, HundredsOfLargeLoadsInARowAllEnd) {
  const TempDir dir;
  const std::string path = dir.file("large.bin");
  writeLargeFile(path, kLarge + 12345);
  const BusyThreads busy(4);
  const auto start = std::chrono::steady_clock::now();
  for (int load = 0; load < kLoads; ++load) {
    TNStream stream;
    std::size_t last = 0;
    stream.LoadFromFile(path, [&](const std::uint8_t* bytes, std::size_t filled) {
      // A little work on every slice, as the sprite loader does.
      last = bytes[filled - 1];
    });
    ASSERT_EQ(stream.size(), kLarge + 12345) << load;
    ASSERT_EQ(last, byteAt(kLarge + 12344)) << load;
  }
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << kLoads << " loads of " << (kLarge + 12345) << " bytes in " << seconds << " s\n";
}

}  // namespace
}  // namespace tess
