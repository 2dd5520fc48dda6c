// The editor's editing, without a window, for the journal kill test to kill:
//
//   journal_kill_child <base.spr> <journal folder> <seed> <stop at>
//
// Opens the base file as the editor does, keeps the work in a recovery journal in the folder as
// the editor does, and edits at random from <seed> (RandomEditing.h) without end, with a short
// pause of its own after each step. On stdout, one line at a time:
//
//   ready                  the file is open, no step done yet
//   step <n> <journal> <k> step n is done; <journal> is the file name of the journal the work is
//                          in, "-" while there is none, and its writer has said that the first k
//                          steps it holds are on the disk
//   cannot <why>           the journal cannot be written, or the file not opened
//   stopped <bytes>        (with <stop at> above 0) the journal holds exactly <stop at> bytes,
//                          partway through a write of it, and the process stops itself there
//
// It never outlives the test that started it.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "RandomEditing.h"
#include "core/editorCore.h"
#include "recovery/journalFolder.h"
#include "sprite/EditorHost.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/WorkJournal.h"

namespace {

// Set before any thread starts and never changed: the journal size to stop at, 0 for never.
long long stopAt = 0;

ssize_t writeThrough(int fd, const void* data, std::size_t size) noexcept {
  iovec whole{const_cast<void*>(data), size};
  return ::writev(fd, &whole, 1);
}

// One line in one write, so that lines from the editing and from the journal's thread never mix.
void sayLine(const std::string& line) {
  const std::string text = line + "\n";
  if (writeThrough(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::_Exit(5);
  }
}

// Whether `fd` is a journal (not its lock, not the sprite file), and its size if so. The file's
// own size counts what the journal has received, whichever thread or writer put it there.
bool journalSize(int fd, long long& size) noexcept {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t length = ::readlink(link, target, sizeof target);
  if (length <= 0) return false;
  if (!std::string_view(target, static_cast<std::size_t>(length))
           .ends_with(tess::recovery::kJournalSuffix)) {
    return false;
  }
  size = static_cast<long long>(info.st_size);
  return true;
}

// Never waits for anyone: a message goes to the test as trouble, a question gets No.
class QuietHost final : public tess::IEditorHost {
 public:
  void showMessage(const std::string& text, const std::string&, tess::TMsgIcon) override {
    sayLine("cannot " + text);
  }
  bool askYesNo(const std::string&, const std::string&, tess::TMsgIcon) override { return false; }
  void setMainTitle(const std::string&) override {}
  void processPendingEvents() override {}
  void runSaveCommand() override {}
  void requestTermination() override {}
};

std::string fileName(const std::string& path) {
  if (path.empty()) return "-";
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Far more than any round lets it do; a child that is never killed still ends.
constexpr std::uint64_t kMostSteps = 100000;

}  // namespace

// The journal's writes stop once its file holds exactly `stopAt` bytes, in the middle of the write
// that crosses that mark; a write that ends on the mark goes through, and the next one stops at
// its start. Every other write goes straight through.
extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
  long long held = 0;
  if (stopAt <= 0 || size == 0 || !journalSize(fd, held) ||
      static_cast<unsigned long long>(held) + size <= static_cast<unsigned long long>(stopAt)) {
    return writeThrough(fd, data, size);
  }
  const auto part = static_cast<std::size_t>(stopAt > held ? stopAt - held : 0);
  std::size_t done = 0;
  while (done < part) {
    const ssize_t written = writeThrough(fd, static_cast<const char*>(data) + done, part - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) std::_Exit(6);
    done += static_cast<std::size_t>(written);
  }
  sayLine("stopped " + std::to_string(held + static_cast<long long>(part)));
  ::raise(SIGSTOP);
  // Only a test that lets it go on gets here; the writer then writes the rest as after any short
  // write.
  return part > 0 ? static_cast<ssize_t>(part) : writeThrough(fd, data, size);
}

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: see the top of journal_kill_child.cpp\n");
    return 64;
  }
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const std::string base = argv[1];
  const std::string folder = argv[2];
  const std::uint64_t seed = std::stoull(argv[3]);
  stopAt = std::stoll(argv[4]);

  QCoreApplication app(argc, argv);
  QuietHost host;
  tess::TEditorCore core(host);
  // Made and wired in the order the main window makes them.
  tess::TEditHistory history;
  tess::TWorkJournal journal(core, history, folder);
  QObject::connect(&journal, &tess::TWorkJournal::cannotWrite,
                   [](const QString& why) { sayLine("cannot " + why.toStdString()); });
  QObject::connect(&history, &tess::TEditHistory::cleanChanged,
                   [&core](bool clean) { core.setUnsaved(!clean); });
  history.follow(core.spriteFile);
  if (!core.openFile(base, tess::testing::editingVersion())) {
    sayLine("cannot open " + base + ": " + core.spriteFile.errorString());
    return 3;
  }
  sayLine("ready");

  tess::testing::TRandomEditing editing(history, core.document, seed);
  // Pauses of their own, so that the steps stay the same whatever the pauses are.
  tess::testing::TDraws pauses(~seed);
  for (std::uint64_t step = 1; step <= kMostSteps; ++step) {
    static_cast<void>(editing.step());
    sayLine("step " + std::to_string(step) + " " + fileName(journal.path()) + " " +
            std::to_string(journal.durableSteps()));
    // The editor's event loop runs between the user's steps; the journal's check of its writer
    // runs there.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::microseconds(pauses.below(6000)));
  }
  return 2;
}
