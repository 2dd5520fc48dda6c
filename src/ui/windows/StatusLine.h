#pragma once

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/wording.h"

class QLabel;
class QStatusBar;

namespace tess {

// The main window's status line: what the last command did, in one line, with the notes it
// gathered on the way (an image padded to 32x32, a picture that came in fully transparent). The
// message boxes stay as they are; this only adds.
class TStatusLine {
 public:
  explicit TStatusLine(QStatusBar& bar);

  // Shows `summary`, then each of `notes`, replacing what the line showed.
  void report(const std::string& summary, const std::vector<std::string>& notes = {});
  // Adds `notes` to what the line shows: what became of something the last command brought
  // along, known only once it has reported.
  void addNotes(const std::vector<std::string>& notes);
  // The lines of the last report, summary first; empty before the first.
  const QStringList& lines() const noexcept { return FLines; }
  // How many sprites are selected, at the right of the bar for as long as a file is open; none
  // hides it.
  void showSelected(std::optional<std::size_t> count);
  // What the bar shows there ("6 sprites selected"), empty while hidden.
  QString selectedShown() const;
  // Which objects draw the current sprite, as rich text with a link for each object, beside
  // the report for as long as an object file is open; empty hides it.
  void showUsedBy(const QString& richText);
  // What the bar shows there, as plain text; empty while hidden.
  QString usedByShown() const;
  // The label that shows it, whose links ask for their object.
  QLabel& usedByLabel() const noexcept { return *FUsedBy; }

 private:
  QLabel* FText = nullptr;
  QLabel* FSelected = nullptr;
  QLabel* FUsedBy = nullptr;
  QStringList FLines;
};

// "1 sprite selected", "6 sprites selected".
std::string selectedText(std::size_t count);

// "5 sprites (IDs 20001–20005)", "1 sprite (ID 7)": the sprites first..first+count-1.
std::string spriteRange(std::size_t count, std::int32_t first);

}  // namespace tess
