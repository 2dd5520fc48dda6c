#pragma once

// The file a journal's work was done on: how the journal names it, and whether the file on disk
// is still that one.

#include <string>
#include <vector>

#include "core/versionCatalog.h"
#include "core/workBase.h"
#include "recovery/TJournal.h"

namespace tess::recovery {

// The journal header for work on `base`. A file that could not be read gets a header that no file
// matches.
[[nodiscard]] TJournalHeader journalHeaderFor(const TWorkBase& base);
// The same for the file at `path` (empty: a new file) as it is on disk now.
[[nodiscard]] inline TJournalHeader journalBaseFor(const std::string& path,
                                                   const TVersionInfo& version) {
  return journalHeaderFor(workBaseFor(path, version));
}

enum class TBaseState : unsigned char {
  // The file is the one the journal was made on (or the journal was made on a new file).
  Same,
  // A file is there, but not the one: its size, signature or table differ.
  Changed,
  // No file can be read there (a FIFO or a device counts as none).
  Missing,
};

// Whether the file the journal's `header` names is still the one it was made on. Its
// modification time is not asked: copying a file back changes it and nothing else.
[[nodiscard]] TBaseState baseState(const TJournalHeader& header);
// The same, given what the file the header names is now (sprIdentity of its path and layout).
[[nodiscard]] TBaseState baseState(const TJournalHeader& header, const TSprIdentity& now);

// The version a journal's work was done in: the catalog's entry of that name and layout when
// there is one, else one made from the header.
[[nodiscard]] TVersionInfo journalVersion(const TJournalHeader& header,
                                          const std::vector<TVersionInfo>& catalog);

}  // namespace tess::recovery
