/*
 * Replaces two files together: it stages both, writes a record naming them, then renames the
 * staged files over their targets. settleFilePair reads the same files to finish or undo an
 * interrupted write. The record is plain text, a head line and then each staged path followed by
 * its target, one per line, which is why paths with line breaks are refused. The second file gets
 * a partner file pointing at the record, so settling from either file reaches it. The record's
 * existence decides the outcome: without it the staged bytes are discarded, with it they are moved
 * in.
 */
#include "fileio/FilePair.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace tess {

namespace {

namespace fs = std::filesystem;

// The first line of every record; readRecord refuses text whose first line differs.
constexpr const char* kRecordHead = "tessaline file pair 1";

std::string nameOf(const std::string& path) {
  return platform::utf8FromPath(platform::pathFromUtf8(path).filename());
}

bool exists(const std::string& path) noexcept {
  std::error_code error;
  return fs::exists(platform::pathFromUtf8(path), error);
}

void removeQuietly(const std::string& path) noexcept {
  std::error_code error;
  fs::remove(platform::pathFromUtf8(path), error);
}

struct TRecord {
  std::string staged[2];
  std::string target[2];
};

std::string recordText(const TRecord& record) {
  std::string text = std::string(kRecordHead) + "\n";
  for (int i = 0; i < 2; ++i) text += record.staged[i] + "\n" + record.target[i] + "\n";
  return text;
}

// The whole of a file of a few kilobytes at most; false when it cannot be read or is larger.
bool readSmallFile(const std::string& path, std::string& text) {
  text.clear();
  try {
    platform::InputFile file(path);
    std::vector<char> buffer(4096);
    for (;;) {
      const std::size_t got = file.read(buffer.data(), buffer.size());
      if (got == 0) return true;
      text.append(buffer.data(), got);
      // Reading fails once more than 64 KiB have arrived; a read that returns zero marks the end.
      if (text.size() > 64 * 1024) return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

bool readRecord(const std::string& path, TRecord& record, std::string& reason) {
  std::string text;
  if (!readSmallFile(path, text)) {
    reason = "the record " + path + " cannot be read";
    return false;
  }
  std::istringstream lines(text);
  std::string head;
  std::getline(lines, head);
  bool whole = head == kRecordHead;
  // A record is whole only with the exact head and four non-empty lines after it; any later text
  // is ignored.
  for (int i = 0; i < 2 && whole; ++i) {
    whole = static_cast<bool>(std::getline(lines, record.staged[i])) &&
            static_cast<bool>(std::getline(lines, record.target[i])) && !record.staged[i].empty() &&
            !record.target[i].empty();
  }
  if (!whole) reason = "the record " + path + " is not one this program wrote";
  return whole;
}

// Both files as they are once the record is on the disk.
void finish(const TRecord& record, bool durable) {
  for (int i = 0; i < 2; ++i) {
    // Only staged files still present are moved: one renamed before a crash is gone, so a rerun
    // completes just the remaining one.
    if (exists(record.staged[i])) {
      platform::moveFileOver(record.staged[i], record.target[i], durable);
    }
  }
}

void check(const std::string& path) {
  if (path.find('\n') != std::string::npos || path.find('\r') != std::string::npos) {
    throw std::runtime_error("Cannot write " + path + ": the name holds a line break");
  }
}

}  // namespace

std::string pairRecordPath(const std::string& path) {
  return platform::replacedFile(path) + ".tess-pair";
}

std::string pairStagedPath(const std::string& path) {
  return platform::replacedFile(path) + ".tess-pair-new";
}

std::string pairPartnerPath(const std::string& path) {
  return platform::replacedFile(path) + ".tess-pair-of";
}

void writeFilePair(const TPairFile& first, const TPairFile& second, bool durable,
                   const std::function<void(TPairStep)>& watch) {
  const auto step = [&](TPairStep reached) {
    if (watch) watch(reached);
  };
  check(first.path);
  check(second.path);
  // Leftovers of an earlier write on either path are settled first; one that cannot be finished
  // stops this write, so that its record is not replaced.
  for (const std::string& path : {first.path, second.path}) {
    const TPairSettlement settled = settleFilePair(path);
    if (settled.what == TPairSettled::Failed) throw std::runtime_error(settled.text);
  }
  TRecord record;
  record.target[0] = platform::replacedFile(first.path);
  record.target[1] = platform::replacedFile(second.path);
  // Paths are compared in their replacedFile form, the form the record stores.
  if (record.target[0] == record.target[1]) {
    throw std::runtime_error("Cannot write " + first.path + " and " + second.path +
                             " as a pair: they are the same file");
  }
  record.staged[0] = pairStagedPath(first.path);
  record.staged[1] = pairStagedPath(second.path);
  const std::string recordPath = pairRecordPath(first.path);
  step(TPairStep::Staging);
  try {
    writeFileAtomically(record.staged[0], first.produce, durable);
    step(TPairStep::FirstStaged);
    writeFileAtomically(record.staged[1], second.produce, durable);
    step(TPairStep::BothStaged);
    // The second file learns where the record will be, so that a look from it alone finds a
    // write that was recorded, and never takes its staged bytes for leftovers.
    const std::string partner = recordPath + "\n";
    writeFileAtomically(pairPartnerPath(second.path), partner.data(), partner.size(), durable);
    const std::string text = recordText(record);
    // The record is written last: until it exists a crash leaves the old pair, and once it exists
    // settling finishes the new one.
    writeFileAtomically(recordPath, text.data(), text.size(), durable);
  } catch (...) {
    // A failure here left no new record, so removing the staged files and the partner leaves the
    // old pair alone.
    removeQuietly(record.staged[0]);
    removeQuietly(record.staged[1]);
    removeQuietly(pairPartnerPath(second.path));
    throw;
  }
  step(TPairStep::Recorded);
  try {
    platform::moveFileOver(record.staged[0], record.target[0], durable);
    step(TPairStep::FirstMoved);
    platform::moveFileOver(record.staged[1], record.target[1], durable);
    step(TPairStep::BothMoved);
  } catch (const std::exception& error) {
    // The record stays on disk, so the next settleFilePair on either file completes the renames.
    throw std::runtime_error(std::string(error.what()) + "; the save of " + nameOf(first.path) +
                             " and " + nameOf(second.path) +
                             " is finished when either is next opened");
  }
  // A record left behind after both renames only makes the next settle move nothing and report
  // Finished.
  removeQuietly(recordPath);
  removeQuietly(pairPartnerPath(second.path));
}

TPairSettlement settleFilePair(const std::string& path) noexcept {
  TPairSettlement result;
  try {
    const std::string recordPath = pairRecordPath(path);
    // A write killed while it wrote the staged bytes or the record leaves their temporaries.
    removeStaleTemporaries(pairStagedPath(path));
    removeStaleTemporaries(recordPath);
    const std::string partner = pairPartnerPath(path);
    removeStaleTemporaries(partner);
    if (!exists(recordPath) && exists(partner)) {
      // The second file of a pair: its write is settled from the first, where the record is.
      std::string firstRecord;
      // The partner must hold a path followed by one newline; anything else is taken as stale and
      // removed.
      if (!readSmallFile(partner, firstRecord) || firstRecord.size() < 2 ||
          firstRecord.back() != '\n') {
        removeQuietly(partner);
      } else {
        firstRecord.pop_back();
        const std::string suffix = ".tess-pair";
        // Only a partner naming an existing file with the .tess-pair suffix is followed, by
        // settling from that path with the suffix stripped.
        if (exists(firstRecord) && firstRecord.size() > suffix.size() &&
            firstRecord.ends_with(suffix)) {
          return settleFilePair(firstRecord.substr(0, firstRecord.size() - suffix.size()));
        }
        // A partner whose record is gone belongs to a write that was never recorded or has already
        // finished, so it is dropped.
        removeQuietly(partner);
      }
    }
    if (exists(recordPath)) {
      TRecord record;
      std::string reason;
      // An unreadable record is kept and reported as Failed, so the staged files stay for a later
      // try.
      if (!readRecord(recordPath, record, reason)) {
        result.what = TPairSettled::Failed;
        result.text =
            "An interrupted save of " + nameOf(path) + " could not be finished: " + reason;
        return result;
      }
      // Settling always flushes, whatever durable setting the interrupted write used.
      finish(record, true);
      removeQuietly(recordPath);
      // The partner sits beside the second target, which only the record names.
      removeQuietly(pairPartnerPath(record.target[1]));
      result.what = TPairSettled::Finished;
      result.text = "An interrupted save of " + nameOf(record.target[0]) + " and " +
                    nameOf(record.target[1]) + " was finished.";
      return result;
    }
    const std::string staged = pairStagedPath(path);
    // Staged bytes without a record come from a write that died before recording, so the old file
    // stands.
    if (exists(staged)) {
      removeQuietly(staged);
      result.what = TPairSettled::Discarded;
      result.text = "An interrupted save of " + nameOf(path) +
                    " was undone; the file is as it was before it.";
    }
  } catch (const std::exception& error) {
    // Any exception, including one from the renames, becomes Failed, which keeps the function
    // noexcept.
    result.what = TPairSettled::Failed;
    result.text =
        "An interrupted save of " + nameOf(path) + " could not be finished: " + error.what();
  } catch (...) {
    result.what = TPairSettled::Failed;
    result.text = "An interrupted save of " + nameOf(path) + " could not be finished.";
  }
  return result;
}

}  // namespace tess
