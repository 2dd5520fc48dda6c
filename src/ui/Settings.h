#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace tess {

// What the editor remembers between runs: a few choices the user made in the menus. They live in
// settings.ini in the program's state folder, beside the recovery journals, so that wherever a
// run keeps its state (tests and benchmarks keep theirs in folders of their own) it keeps these
// too. Where the system names no such folder, nothing is remembered and the defaults hold.
class TSettings {
 public:
  TSettings();
  ~TSettings();
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  // Whether opening a sprite file also opens the object file of its name beside it.
  [[nodiscard]] bool openObjectsBeside() const;
  void setOpenObjectsBeside(bool open);

  // The file they are kept in, or empty.
  QString fileName() const;

 private:
  std::unique_ptr<QSettings> FStore;
};

}  // namespace tess
