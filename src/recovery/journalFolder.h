#pragma once

// Where journals live and which of them were left by a process that is gone (error convention
// in recovery/TJournal.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess::recovery {

// A journal's name ends so; its lock has the journal's name with kJournalLockSuffix added.
inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::string_view kJournalLockSuffix = ".lock";
// A journal whose replay did not give back all it holds is renamed with this added: it is offered
// no more, but stays for the user or a later version to get at.
inline constexpr std::string_view kKeptJournalSuffix = ".kept";
// Beside a journal that its editor gave up on (a write failed, a step was too large), a file of
// the journal's name with this added says why: the work after its last step is not in it.
inline constexpr std::string_view kJournalStopSuffix = ".stopped";

// The folder of this user's journals (not created here), or empty when the system names no
// place for the program's own state.
[[nodiscard]] std::string recoveryFolder();

[[nodiscard]] std::string journalLockPath(const std::string& journal);
[[nodiscard]] std::string journalStopPath(const std::string& journal);

// A name in `folder` for a new journal of this process that no file has: the moment, the process
// and a count that `serial` keeps.
[[nodiscard]] std::string freshJournalPath(const std::string& folder, std::uint32_t& serial);

// Marks `journal` as given up, with `why`. False, with the reason in `failure`, when even that
// cannot be written.
[[nodiscard]] bool markJournalStopped(const std::string& journal, const std::string& why,
                                      std::string& failure);
// Why the journal's editor gave it up, or nothing when it did not.
[[nodiscard]] std::optional<std::string> journalStopReason(const std::string& journal);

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

// Makes `journal` (an orphan) this process's own before anyone is asked about it, so that two
// editors started after a crash never offer the same work: the journal is renamed to a fresh name
// whose lock names this process, in one step that only one process can take. The new path, or
// empty (with the reason in `why`) when another process took it first or it cannot be moved.
[[nodiscard]] std::string claimJournal(const std::string& journal, std::uint32_t& serial,
                                       std::string& why);
// Lets a claimed journal go again, untouched, to be offered at the next start.
void releaseJournal(const std::string& journal) noexcept;

// Deletes a journal with its lock and stop mark. False, with the reason in `why`, when the journal
// itself could not be deleted.
[[nodiscard]] bool removeJournal(const std::string& journal, std::string& why);

// Renames `journal` (with its stop mark) so that it is offered no more, and lets its lock go.
// The journal's new path, or empty (with the reason in `why`).
[[nodiscard]] std::string keepJournalAside(const std::string& journal, std::string& why);
// The journals in `folder` kept aside so.
[[nodiscard]] std::vector<std::string> keptJournals(const std::string& folder);

}  // namespace tess::recovery
