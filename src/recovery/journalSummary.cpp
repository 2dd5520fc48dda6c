/*
 * Outlines journal steps without decoding pixels. summarizeJournal reads each record into a
 * TStepOutline and counts it. When a base sprite count is given, it also feeds each outline to a
 * TDryRun, which tracks the sprite count through undo and redo the way a replay's history would.
 * describeStep turns one outline into the words shown to the user.
 */
#include "recovery/journalSummary.h"

#include <vector>

namespace tess::recovery {

namespace {

// Gives "1 sprite", but "0 sprites" and "2 sprites".
std::string sprites(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " sprite" : " sprites");
}

// Follows the sprite count through the steps as a replay would, undo and redo included, and
// stops believing at the first step that would not fit.
class TDryRun {
 public:
  // FMost starts at the base count, so a journal that only removes sprites reports the file's own
  // count as its most.
  explicit TDryRun(std::uint64_t count) : FCount(count), FMost(count) {}

  // False, with `why`, for a step a replay onto such a file would refuse.
  bool step(const TStepOutline& step, std::string& why) {
    // Every refusal returns before any state changes, so after a misfit the count and most are
    // those of the steps before it.
    switch (step.type) {
      case TStepType::Undo:
        if (FDone == 0) {
          why = "an undo with nothing to undo";
          return false;
        }
        --FDone;
        // The deltas are signed and FCount is unsigned; unsigned modulo arithmetic makes
        // subtracting a negative delta add it back. Example: undoing Remove 2 from 3 sprites gives
        // 5.
        FCount -= FDeltas[FDone];
        return true;
      case TStepType::Redo:
        if (FDone == FDeltas.size()) {
          why = "a redo with nothing to redo";
          return false;
        }
        FCount += FDeltas[FDone];
        ++FDone;
        noteMost();
        return true;
      case TStepType::Append:
        if (step.spriteWithoutImage) {
          why = "a sprite that is not empty has no image";
          return false;
        }
        return push(static_cast<std::int64_t>(step.count));
      case TStepType::Clone:
        if (!idsExist(step, why)) return false;
        return push(static_cast<std::int64_t>(step.count));
      case TStepType::Replace:
      case TStepType::Flags:
        if (!idsExist(step, why)) return false;
        if (step.namesTwice) {
          why = "a sprite is named twice";
          return false;
        }
        if (step.spriteWithoutImage) {
          why = "a sprite that is not empty has no image";
          return false;
        }
        return push(0);
      case TStepType::Remove:
        if (step.count > FCount) {
          why = "more sprites are taken out than there are";
          return false;
        }
        return push(-static_cast<std::int64_t>(step.count));
      case TStepType::Objects:
        if (step.removed > FCount) {
          why = "more sprites are taken out than there are";
          return false;
        }
        if (step.spriteWithoutImage) {
          why = "a sprite that is not empty has no image";
          return false;
        }
        // Example: removed 3 and count 5 gives a delta of +2.
        return push(static_cast<std::int64_t>(step.count) -
                    static_cast<std::int64_t>(step.removed));
    }
    return true;
  }

  std::uint64_t count() const noexcept { return FCount; }
  std::uint64_t most() const noexcept { return FMost; }

 private:
  // Ids must lie between 1 and the current count, and a step with no ids passes. Example: with
  // count 5, ids 2 to 9 give "sprite 9 does not exist"; a lowest id below 1 is named instead of
  // the highest.
  bool idsExist(const TStepOutline& step, std::string& why) const {
    if (step.count == 0) return true;
    const auto bad = step.lowestId < 1 ? step.lowestId : step.highestId;
    if (step.lowestId >= 1 && static_cast<std::uint64_t>(step.highestId) <= FCount) return true;
    why = "sprite " + std::to_string(bad) + " does not exist";
    return false;
  }
  bool push(std::int64_t delta) {
    // As with a history push, a new step drops the deltas of the steps undone past FDone.
    FDeltas.resize(FDone);
    FDeltas.push_back(delta);
    ++FDone;
    FCount += static_cast<std::uint64_t>(delta);
    noteMost();
    return true;
  }
  void noteMost() {
    if (FCount > FMost) FMost = FCount;
  }

  std::uint64_t FCount;
  std::uint64_t FMost;
  // What each step the replay's history holds did to the count; 8 bytes a step.
  std::vector<std::int64_t> FDeltas;
  std::size_t FDone = 0;
};

}  // namespace

TJournalSummary summarizeJournal(const std::string& path, std::optional<std::uint64_t> baseCount) {
  TJournalSummary summary;
  std::optional<TDryRun> dry;
  if (baseCount) dry.emplace(*baseCount);
  summary.read = readJournal(path, [&](std::uint8_t type, std::span<const std::uint8_t> payload) {
    TStepOutline outline;
    std::string why;
    if (!outlineStep(type, payload, outline, why)) {
      summary.damage = "step " + std::to_string(summary.steps + 1) + ": " + why;
      return false;
    }
    ++summary.steps;
    // Once a step misfits, the dry run is not consulted again, but later steps are still counted
    // and outlined.
    if (dry && summary.fits && !dry->step(outline, why)) {
      summary.fits = false;
      summary.misfit = "step " + std::to_string(summary.steps) + ": " + why;
    }
    summary.last = std::move(outline);
    return true;
  });
  // The read's reason counts as damage only when it ended early for a reason other than a refused
  // journal or a torn last record.
  if (summary.damage.empty() && !summary.read.complete() && !summary.read.refused() &&
      summary.read.end != TJournalEnd::Torn) {
    summary.damage = summary.read.reason;
  }
  if (dry) {
    summary.finalCount = static_cast<std::size_t>(dry->count());
    summary.mostCount = static_cast<std::size_t>(dry->most());
  }
  return summary;
}

std::string describeStep(const TStepOutline& step) {
  switch (step.type) {
    case TStepType::Append:
      // An append with an empty verb is worded "Add"; this verb is not checked against the
      // editor's names.
      return (step.verb.empty() ? std::string("Add") : step.verb) + " " + sprites(step.count);
    case TStepType::Clone:
      return "Clone " + sprites(step.count);
    case TStepType::Replace:
      return "Replace " + sprites(step.count);
    case TStepType::Flags:
      return "Clear " + sprites(step.count);
    case TStepType::Undo:
      return "Undo";
    case TStepType::Redo:
      return "Redo";
    case TStepType::Remove:
      return "Remove " + sprites(step.count);
    case TStepType::Objects:
      return "Import objects (" + sprites(step.count) + ")";
  }
  return "a step";
}

}  // namespace tess::recovery
