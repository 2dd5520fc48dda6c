#pragma once

#include <functional>
#include <string>

#include "fileio/AtomicFile.h"

namespace tess {

// Two files that must change together, such as a client's sprite file and its object file: a
// client given one new file and one old one does not start.

// One file of a pair: where it goes and what writes its bytes.
struct TPairFile {
  std::string path;
  std::function<void(TFileSink&)> produce;
};

// The steps of writeFilePair, for a watcher that wants to see them.
enum class TPairStep {
  Staging,      // before anything is written
  FirstStaged,  // the first file's new bytes are whole beside it, flushed
  BothStaged,   // the second file's too
  Recorded,     // the record that both are to be replaced is on the disk: from here on the
                // pair is new, finished now or when it is next settled
  FirstMoved,   // the first file is new
  BothMoved,    // the second file is new; the record goes next
};

// Writes both files so that they are replaced both or neither. The new bytes go to staged files
// beside the targets and are flushed; a record naming both goes beside the first file; each
// staged file is renamed over its target; the record goes. Killed before the record is written,
// the old pair stays (settleFilePair removes the staged files); killed after, settleFilePair
// finishes the replacement. Leftovers of an earlier write are settled first.
//
// Throws std::runtime_error naming the file and the cause. Before the record is written a
// failure leaves both targets as they were; after it (a rename refused at the last moment) the
// text says that the save is finished when the file is next opened.
void writeFilePair(const TPairFile& first, const TPairFile& second, bool durable = true,
                   const std::function<void(TPairStep)>& watch = {});

// What a look for an interrupted pair write found.
enum class TPairSettled {
  Nothing,    // no trace of one
  Finished,   // a recorded write was finished: both files are new
  Discarded,  // staged bytes of a write that was never recorded were removed: the file is old
  Failed,     // a record was found and could not be finished; `text` says why
};
struct TPairSettlement {
  TPairSettled what = TPairSettled::Nothing;
  // For the user, when `what` is not Nothing: "An interrupted save of Tibia.spr and Tibia.dat
  // was finished."
  std::string text;
};

// Finishes or undoes what an interrupted writeFilePair left beside `path`, either file of the
// pair: the first holds the record, the second where it is. Opening a file calls it first.
// Never throws.
[[nodiscard]] TPairSettlement settleFilePair(const std::string& path) noexcept;

// Where a pair write whose first file is `path` keeps its record, and where a file's new bytes
// are staged.
[[nodiscard]] std::string pairRecordPath(const std::string& path);
[[nodiscard]] std::string pairStagedPath(const std::string& path);
// Beside the second file of a pair being written: where its record is.
[[nodiscard]] std::string pairPartnerPath(const std::string& path);

}  // namespace tess
