#pragma once

// The file a recovery journal was made on: how the journal names it, and whether the file on
// disk is still that one.

#include <string>

#include "core/versionCatalog.h"
#include "recovery/TJournal.h"

namespace tess {

// The journal header for work on the file at `path` (empty: a new file never saved) opened or
// saved as `version`. A file that cannot be read gets a header that no file matches.
[[nodiscard]] recovery::TJournalHeader journalBaseFor(const std::string& path,
                                                      const TVersionInfo& version);

enum class TBaseState : unsigned char {
  // The file is the one the journal was made on (or the journal was made on a new file).
  Same,
  // A file is there, but not the one: its size, signature or table differ.
  Changed,
  // No file can be read there.
  Missing,
};

// Whether the file the journal's `header` names is still the one it was made on. Its
// modification time is not asked: copying a file back changes it and nothing else.
[[nodiscard]] TBaseState baseState(const recovery::TJournalHeader& header);

// The version a journal's work was done in: the catalog's entry of that name and layout when
// there is one, else one made from the header.
[[nodiscard]] TVersionInfo journalVersion(const recovery::TJournalHeader& header,
                                          const std::vector<TVersionInfo>& catalog);

}  // namespace tess
