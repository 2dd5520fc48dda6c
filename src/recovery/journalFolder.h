#pragma once

// Where journals live and which of them were left by a process that is gone (error convention
// in recovery/TJournal.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tess::recovery {

// A journal's name ends so; its lock has the journal's name with kJournalLockSuffix added.
inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::string_view kJournalLockSuffix = ".lock";

// The folder of this user's journals (not created here), or empty when the system names no
// place for the program's own state.
[[nodiscard]] std::string recoveryFolder();

[[nodiscard]] std::string journalLockPath(const std::string& journal);

// Writes the lock beside `journal` naming process `owner`. False, with the reason in `why`, when
// it cannot be written.
[[nodiscard]] bool writeJournalLock(const std::string& journal, std::uint32_t owner,
                                    std::string& why);

// The process the lock beside `journal` names, or 0 when there is no lock or it names none.
[[nodiscard]] std::uint32_t journalOwner(const std::string& journal);

// Whether the editor that wrote `journal` still runs and writes it: its lock is sound and names
// a running process, one that started when the writer did where the system says so.
[[nodiscard]] bool journalInUse(const std::string& journal);

// The journals in `folder` whose lock is missing, damaged or names a process that is not
// running, or a process started later than the one that wrote it (the system gave it the
// same ID): work a crash left behind. Empty when the folder cannot be read.
[[nodiscard]] std::vector<std::string> orphanedJournals(const std::string& folder);

}  // namespace tess::recovery
