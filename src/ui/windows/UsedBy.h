#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QLabel;

namespace tess {

class TEditorCore;
class TOpenObjects;
class TSprite;
class TfrmMain;

// "Used by" in the windows: the words of usedByText, with each object a link that asks the main
// window to show it (TfrmMain::objectRequested).

// "Sprite 4521: item 2148 (frame 3), outfit 128 (...)" as rich text, each object a link.
[[nodiscard]] QString usedByRichText(const TOpenObjects& objects, std::uint32_t sprite);
// The same for the sprite a view shows: empty when no object file is open or there is no sprite.
[[nodiscard]] QString usedByRichText(const TEditorCore& core, const TSprite* sprite);
// The link an object has in those texts, and the object a link names; false for any other link.
[[nodiscard]] QString objectLink(int category, std::uint32_t id);
[[nodiscard]] bool readObjectLink(const QString& link, int& category, std::uint32_t& id);
// What a rich text shows, as plain text.
[[nodiscard]] QString plainTextOf(const QString& richText);
// Makes `label` show such texts, its links asking `main` for their object.
void showObjectLinks(QLabel& label, TfrmMain& main);

// Keeps the status bar's "used by" on the list's current sprite: it follows the current row, the
// rows' changes and the object file opening and closing, and its links ask for their object.
class TUsedByStatus : public QObject {
  Q_OBJECT

 public:
  explicit TUsedByStatus(TfrmMain& main);

  void refresh();

 private:
  TfrmMain& FMain;
};

}  // namespace tess
