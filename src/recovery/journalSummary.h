#pragma once

// What a journal holds, read without making a single sprite of it: how many steps, the last one,
// how it ends, and whether its steps fit the file it names. Listing journals and asking the user
// about one cost a small multiple of the largest record, whatever the journal holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "recovery/TJournalReader.h"
#include "recovery/TJournalSteps.h"

namespace tess::recovery {

struct TJournalSummary {
  // The header, and where the records stopped.
  TJournalReadResult read;
  // Whole records that are steps, from the first.
  std::size_t steps = 0;
  // The outline of the last of them.
  std::optional<TStepOutline> last;
  // Why the steps end before the journal does (a record that is no step), or why the journal does
  // (a damaged record); empty when it read to its end or to a last record the crash cut short.
  std::string damage;
  // Whether every step fits a file of the count given (a dry run: undo and redo included), and,
  // where one does not, which and why ("step 4: sprite 9 does not exist").
  bool fits = true;
  std::string misfit;
  // Sprites after the whole replay, and the most there are at any moment of it.
  std::size_t finalCount = 0;
  std::size_t mostCount = 0;

  [[nodiscard]] bool damaged() const noexcept { return !damage.empty(); }
};

// Reads the journal at `path` step by step without decoding a pixel. With `baseCount`, the steps
// are also checked against a file of that many sprites.
[[nodiscard]] TJournalSummary summarizeJournal(const std::string& path,
                                               std::optional<std::uint64_t> baseCount);

// "Clear 2 sprites", "Add 1 sprite", "Undo": the step as the user would name it.
[[nodiscard]] std::string describeStep(const TStepOutline& step);

}  // namespace tess::recovery
