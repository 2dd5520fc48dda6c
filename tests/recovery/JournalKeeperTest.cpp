#include "recovery/journalKeeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/versionCatalog.h"
#include "platform/platform.h"
#include "recovery/journalBase.h"
#include "recovery/journalFolder.h"
#include "recovery/recoveryPolicy.h"
#include "support/ChildLimits.h"
#include "support/TempDir.h"

namespace tess::recovery {
namespace {

namespace fs = std::filesystem;

// The keeper's clock, moved by the test alone.
class HandClock final : public TJournalClock {
 public:
  void start(std::function<void()> tick) override { FTick = std::move(tick); }
  void stop() override { FTick = nullptr; }
  [[nodiscard]] bool running() const { return FTick != nullptr; }
  void fire() {
    if (FTick) FTick();
  }

 private:
  std::function<void()> FTick;
};

TVersionInfo version() { return {0x42A3, "10.98", true, false}; }

TAppendStep added(std::size_t images) {
  TAppendStep step{"Add", {}};
  for (std::size_t i = 0; i < images; ++i) {
    step.sprites.push_back({false, 0, std::vector<std::uint32_t>(kStepPixels, 0xFF000000u + i)});
  }
  return step;
}

struct KeeperFixture {
  testing::TempDir dir;
  std::string folder = (dir / "recovery").string();
  HandClock clock;
  std::vector<std::string> said;
  TJournalKeeper keeper{folder, [] { return journalBaseFor({}, version()); }, clock,
                        [this](const std::string& why) { said.push_back(why); }};
  std::uint64_t serial = 0;

  void push(const TJournalStep& step) {
    keeper.pushed(++serial, [&step] { return step; });
  }
};

// The clock runs exactly while a sound journal lives, and a journal that fails after it was
// looked at many times is still said, at the next look.
TEST(JournalKeeper, LooksAtTheWriterForAsLongAsTheJournalLives) {
  KeeperFixture f;
  EXPECT_FALSE(f.clock.running());
  f.push(added(1));
  EXPECT_TRUE(f.clock.running());
  ASSERT_TRUE(f.keeper.flush());
  for (int i = 0; i < 5; ++i) f.clock.fire();
  EXPECT_TRUE(f.said.empty());
  EXPECT_TRUE(f.clock.running());
  f.keeper.discard();
  EXPECT_FALSE(f.clock.running());
  EXPECT_TRUE(fs::is_empty(f.folder));
}

// A disk that fills after the first steps: the failure is said once, at the clock's next look
// after it, however often the clock looked before; the journal is marked as given up, so that a
// later recovery says which work it does not hold. Runs in a child whose files may not grow past
// a limit, as on a full disk.
TEST(JournalKeeper, AWriteFailureAfterTheFirstStepsIsSaidAndMarksTheJournal) {
  const testing::TempDir dir;
  const std::string folder = (dir / "recovery").string();
  const testing::LimitedRun run = testing::runWithFileSizeLimit(64 * 1024, [&] {
    platform::failWritesPastTheFileSizeLimit();
    HandClock clock;
    std::vector<std::string> said;
    TJournalKeeper keeper(
        folder, [] { return journalBaseFor({}, version()); }, clock,
        [&said](const std::string& why) { said.push_back(why); });
    std::uint64_t serial = 0;
    const auto push = [&](const TJournalStep& step) {
      keeper.pushed(++serial, [&step] { return step; });
    };
    push(added(2));
    if (!keeper.flush()) return 10;
    for (int i = 0; i < 3; ++i) clock.fire();
    if (!said.empty()) return 11;
    // 64 images do not fit under the limit.
    push(added(64));
    clock.fire();
    // flush() returns once the writer has written it all or failed.
    if (keeper.flush()) return 12;
    clock.fire();
    clock.fire();
    if (said.size() != 1) return 13;
    if (clock.running()) return 14;
    // Nothing more is said of the same journal.
    push(added(1));
    clock.fire();
    if (said.size() != 1) return 15;
    return 0;
  });
  if (!run.supported) GTEST_SKIP() << "no file size limit on this system";
  ASSERT_EQ(run.exitStatus, 0);

  const std::vector<std::string> journals = orphanedJournals(folder);
  ASSERT_EQ(journals.size(), 1u);
  const TJournalOffer offer = describeJournal(journals[0]);
  ASSERT_TRUE(offer.stopped.has_value());
  EXPECT_EQ(offer.summary.steps, 1u);
  TReplayResult result;
  result.read = offer.summary.read;
  result.steps = offer.summary.steps;
  const TRecoveryReport report = replayReport(offer, result, {});
  EXPECT_EQ(report.summary,
            "Recovered 1 step; the rest of the unsaved work could not be recovered.");
  EXPECT_EQ(report.details.find("the editor stopped keeping the work after step 1: "), 0u)
      << report.details;

  // The work saved: the journal goes with its mark.
  std::string why;
  ASSERT_TRUE(removeJournal(journals[0], why)) << why;
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace tess::recovery
