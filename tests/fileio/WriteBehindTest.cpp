// Buffers written on a thread of their own: the file gets them in order, byte for byte, and a
// write that fails reaches the caller, whose file then stays as it was.

#include "fileio/WriteBehind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "support/ChildLimits.h"
#include "support/TempDir.h"

namespace tess {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using Bytes = std::vector<std::uint8_t>;

// Buffer `n` of a run: lengths that vary, the empty one among them, with bytes that say where
// they came from.
Bytes bufferNumber(int n) {
  Bytes bytes(static_cast<std::size_t>((n * 7919) % 70000));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(n + i);
  return bytes;
}

TEST(WriteBehind, TheFileGetsEveryBufferInOrderAndWritesAtPlacesAfterTheDrain) {
  const TempDir dir;
  const std::string path = dir.file("out.bin");
  Bytes expected = {0, 0, 0, 0};
  writeFileAtomically(path, [&](TFileSink& sink) {
    sink.write(expected.data(), expected.size());
    TWriteBehind behind(sink, 1 << 16);
    for (int n = 0; n < 60; ++n) {
      Bytes buffer = bufferNumber(n);
      expected.insert(expected.end(), buffer.begin(), buffer.end());
      behind.append(buffer);
      // What comes back is a buffer written before, emptied for filling.
      EXPECT_TRUE(buffer.empty());
    }
    behind.drain();
    ASSERT_EQ(sink.size(), expected.size());
    const Bytes head = {1, 2, 3, 4};
    sink.writeAt(0, head.data(), head.size());
    std::copy(head.begin(), head.end(), expected.begin());
  });
  EXPECT_EQ(readBytes(path), expected);
}

TEST(WriteBehind, AProducerThatFailsWhileAWriteIsUnderWayLeavesTheOldFile) {
  const TempDir dir;
  const std::string path = dir.file("keep.bin");
  const Bytes before = {'o', 'l', 'd'};
  writeBytes(path, before);
  EXPECT_THROW(writeFileAtomically(path,
                                   [&](TFileSink& sink) {
                                     TWriteBehind behind(sink, 1 << 20);
                                     Bytes buffer(1 << 20, 7);
                                     behind.append(buffer);
                                     throw std::runtime_error("the sprites changed");
                                   }),
               std::runtime_error);
  EXPECT_EQ(readBytes(path), before);
  EXPECT_EQ(TempDir::entriesOf(dir.path()), std::vector<std::string>{"keep.bin"});
}

TEST(WriteBehind, AWriteThatFailsOnItsThreadIsThrownToTheCallerAndTheOldFileStays) {
  const TempDir dir;
  const std::string path = dir.file("keep.bin");
  const Bytes before = {'o', 'l', 'd'};
  writeBytes(path, before);
  // Out of room after the second buffer: the file size limit stands in for a full disk, with
  // the system's default for the signal it raises, which ends a process that does not block it.
  const testing::LimitedRun run = testing::runWithFileSizeLimit(600 * 1024, [&] {
    try {
      writeFileAtomically(path, [&](TFileSink& sink) {
        TWriteBehind behind(sink, 256 * 1024);
        for (int n = 0; n < 8; ++n) {
          Bytes buffer(256 * 1024, static_cast<std::uint8_t>(n));
          behind.append(buffer);
        }
        behind.drain();
      });
    } catch (const std::exception&) {
      return 0;
    }
    return 1;
  });
  if (!run.supported) GTEST_SKIP() << "no file size limit on this system";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(readBytes(path), before);
  EXPECT_EQ(TempDir::entriesOf(dir.path()), std::vector<std::string>{"keep.bin"});
}

}  // namespace
}  // namespace tess
