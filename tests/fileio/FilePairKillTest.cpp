// A process writing a pair of files is killed at every step of the write, and in the middle of
// each file's bytes: after the next look, the pair on disk is the old pair or the new one, byte
// for byte, every time.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/FilePair.h"
#include "support/TempDir.h"
#include "support/posix/KillAtPlace.h"

namespace tess {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using Bytes = std::vector<unsigned char>;

Bytes content(std::size_t size, unsigned char seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 31 + seed);
  return bytes;
}

// Places to stop the child: the write's steps, and within each file's bytes.
constexpr int kStepStops = 6;
constexpr int kStops = kStepStops + 2;

// The child's work: writes the pair, telling each place reached.
void writePair(const std::string& a, const std::string& b, const Bytes& newA, const Bytes& newB,
               const testing::TReached& reached) {
  // Each file's bytes in two halves, with a stop between them.
  const auto halves = [&](const Bytes& bytes, int place) {
    return [&bytes, place, &reached](TFileSink& sink) {
      const std::size_t half = bytes.size() / 2;
      sink.write(bytes.data(), half);
      reached(place);
      sink.write(bytes.data() + half, bytes.size() - half);
    };
  };
  writeFilePair({a, halves(newA, kStepStops)}, {b, halves(newB, kStepStops + 1)}, true,
                [&](TPairStep step) { reached(static_cast<int>(step)); });
}

TEST(FilePairKillTest, AKilledWriteLeavesTheOldPairOrTheNewOne) {
  TempDir dir;
  const std::string a = dir.file("Tibia.spr");
  const std::string b = dir.file("Tibia.dat");
  int oldPairs = 0;
  int newPairs = 0;
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Each round starts from a pair of its own and writes another.
    const Bytes oldA = content(300000 + round, static_cast<unsigned char>(round));
    const Bytes oldB = content(70000 + round, static_cast<unsigned char>(round + 1));
    const Bytes newA = content(250000 + 3 * round, static_cast<unsigned char>(round + 2));
    const Bytes newB = content(90000 + 7 * round, static_cast<unsigned char>(round + 3));
    writeBytes(a, oldA);
    writeBytes(b, oldB);
    const int stop = round % kStops;
    ASSERT_TRUE(testing::killAtPlace(stop, [&](const testing::TReached& reached) {
      writePair(a, b, newA, newB, reached);
    })) << "the child ended before its stop";

    // Either file may be the one opened first after the kill.
    const bool fromSecond = (round / kStops) % 2 == 1;
    const TPairSettlement first = settleFilePair(fromSecond ? b : a);
    const TPairSettlement second = settleFilePair(fromSecond ? a : b);
    EXPECT_NE(first.what, TPairSettled::Failed) << first.text;
    EXPECT_NE(second.what, TPairSettled::Failed) << second.text;
    const Bytes nowA = readBytes(a);
    const Bytes nowB = readBytes(b);
    const bool old = nowA == oldA && nowB == oldB;
    const bool fresh = nowA == newA && nowB == newB;
    ASSERT_TRUE(old || fresh) << "a mixed pair after a kill at place " << stop;
    // From the record on, the write is finished; before it, undone.
    EXPECT_EQ(fresh, stop >= static_cast<int>(TPairStep::Recorded) && stop < kStepStops);
    (fresh ? newPairs : oldPairs) += 1;
    EXPECT_EQ(TempDir::entriesOf(dir.path()), (std::vector<std::string>{"Tibia.dat", "Tibia.spr"}));
  }
  EXPECT_GT(oldPairs, 0);
  EXPECT_GT(newPairs, 0);
}

}  // namespace
}  // namespace tess
