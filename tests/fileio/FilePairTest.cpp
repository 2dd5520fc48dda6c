// Two files replaced as one: both new after a write, both old after a failure before the record,
// and what an interrupted write left settled at the next look.

#include "fileio/FilePair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tess {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using Bytes = std::vector<unsigned char>;

const Bytes kOldA = {'o', 'l', 'd', 'A'};
const Bytes kOldB = {'o', 'l', 'd', 'B', '!'};
const Bytes kNewA = {'n', 'e', 'w', ' ', 'A'};
const Bytes kNewB = {'n', 'e', 'w', ' ', 'B', '!', '!'};

TPairFile fileOf(const std::string& path, const Bytes& bytes) {
  return {path, [bytes](TFileSink& sink) { sink.write(bytes.data(), bytes.size()); }};
}

class FilePairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeBytes(a, kOldA);
    writeBytes(b, kOldB);
  }
  // Nothing of the pair write is left in the folder but the two files.
  void expectOnlyThePair() const {
    EXPECT_EQ(TempDir::entriesOf(dir.path()), (std::vector<std::string>{"Tibia.dat", "Tibia.spr"}));
  }

  TempDir dir;
  const std::string a = dir.file("Tibia.spr");
  const std::string b = dir.file("Tibia.dat");
};

TEST_F(FilePairTest, BothAreReplacedAndNothingIsLeftBeside) {
  std::vector<TPairStep> steps;
  writeFilePair(fileOf(a, kNewA), fileOf(b, kNewB), true,
                [&](TPairStep step) { steps.push_back(step); });
  EXPECT_EQ(readBytes(a), kNewA);
  EXPECT_EQ(readBytes(b), kNewB);
  EXPECT_EQ(steps, (std::vector<TPairStep>{TPairStep::Staging, TPairStep::FirstStaged,
                                           TPairStep::BothStaged, TPairStep::Recorded,
                                           TPairStep::FirstMoved, TPairStep::BothMoved}));
  expectOnlyThePair();
  EXPECT_EQ(settleFilePair(a).what, TPairSettled::Nothing);
}

TEST_F(FilePairTest, AFailureWhileWritingLeavesBothOld) {
  // The second file's writer fails half-way: the first file's new bytes are whole by then.
  const TPairFile failing{b, [](TFileSink& sink) {
                            sink.write("half", 4);
                            throw std::runtime_error("the disk is full");
                          }};
  EXPECT_THROW(writeFilePair(fileOf(a, kNewA), failing), std::runtime_error);
  EXPECT_EQ(readBytes(a), kOldA);
  EXPECT_EQ(readBytes(b), kOldB);
  expectOnlyThePair();
}

TEST_F(FilePairTest, AStopBeforeTheRecordIsUndoneAndAfterItIsFinished) {
  // A watcher that throws stands in for a kill at that step: the process goes no further.
  const struct {
    TPairStep stop;
    bool finished;
  } cases[] = {
      {TPairStep::FirstStaged, false},
      {TPairStep::BothStaged, false},
      {TPairStep::Recorded, true},
      {TPairStep::FirstMoved, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stop));
    writeBytes(a, kOldA);
    writeBytes(b, kOldB);
    struct Stop {};
    const auto stopAt = [&](TPairStep step) {
      if (step == c.stop) throw Stop{};
    };
    EXPECT_THROW(writeFilePair(fileOf(a, kNewA), fileOf(b, kNewB), false, stopAt), Stop);
    // The record is kept beside the first file, and the second knows where: a look from the
    // second alone settles the pair as one from the first does.
    const TPairSettlement settled = settleFilePair(b);
    EXPECT_EQ(settleFilePair(a).what, TPairSettled::Nothing);
    if (c.finished) {
      EXPECT_EQ(settled.what, TPairSettled::Finished);
      EXPECT_EQ(settled.text, "An interrupted save of Tibia.spr and Tibia.dat was finished.");
      EXPECT_EQ(readBytes(a), kNewA);
      EXPECT_EQ(readBytes(b), kNewB);
    } else {
      EXPECT_EQ(readBytes(a), kOldA);
      EXPECT_EQ(readBytes(b), kOldB);
    }
    expectOnlyThePair();
  }
}

TEST_F(FilePairTest, ANextWriteSettlesWhatAnEarlierOneLeft) {
  struct Stop {};
  EXPECT_THROW(writeFilePair(fileOf(a, kNewA), fileOf(b, kNewB), false,
                             [](TPairStep step) {
                               if (step == TPairStep::FirstMoved) throw Stop{};
                             }),
               Stop);
  const Bytes newerA = {'3'};
  const Bytes newerB = {'4'};
  writeFilePair(fileOf(a, newerA), fileOf(b, newerB));
  EXPECT_EQ(readBytes(a), newerA);
  EXPECT_EQ(readBytes(b), newerB);
  expectOnlyThePair();
}

TEST_F(FilePairTest, ARecordNotOursIsLeftAndSaid) {
  writeBytes(pairRecordPath(a), Bytes{'x', '\n'});
  const TPairSettlement settled = settleFilePair(a);
  EXPECT_EQ(settled.what, TPairSettled::Failed);
  EXPECT_NE(settled.text.find("is not one this program wrote"), std::string::npos) << settled.text;
  EXPECT_THROW(writeFilePair(fileOf(a, kNewA), fileOf(b, kNewB)), std::runtime_error);
  EXPECT_EQ(readBytes(a), kOldA);
  EXPECT_EQ(readBytes(b), kOldB);
}

TEST_F(FilePairTest, OneFileTwiceIsRefused) {
  EXPECT_THROW(writeFilePair(fileOf(a, kNewA), fileOf(a, kNewB)), std::runtime_error);
  EXPECT_EQ(readBytes(a), kOldA);
  expectOnlyThePair();
}

}  // namespace
}  // namespace tess
