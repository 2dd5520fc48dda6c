/*
 * Words the objects that draw a sprite as rich text, each object a link of the form
 * "object:category/id", and parses such links back. showObjectLinks connects a label's activated
 * links to the main window's objectRequested signal. TUsedByStatus recomputes the status bar text
 * whenever the list's current row, its rows or the object file change.
 */
#include "ui/windows/UsedBy.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QTextDocument>
#include <vector>

#include "core/editorCore.h"
#include "core/openObjects.h"
#include "core/wording.h"
#include "objects/objectTypes.h"
#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmMain.h"

namespace tess {

namespace {

// As many objects as usedByText names before "and N more objects".
constexpr std::size_t kObjectsNamed = 8;
const QString kLinkScheme = QStringLiteral("object:");

QString escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

}  // namespace

QString objectLink(int category, std::uint32_t id) {
  // E.g. category 1 and id 2148 give "object:1/2148".
  return kLinkScheme + QString::number(category) + QLatin1Char('/') + QString::number(id);
}

// Any link that lacks the scheme, has other than two parts after it, holds a non-number or names a
// category outside the object categories gives false, and leaves `category` and `id` untouched;
// e.g. "object:1/2/3" has three parts.
bool readObjectLink(const QString& link, int& category, std::uint32_t& id) {
  if (!link.startsWith(kLinkScheme)) return false;
  const QStringList parts = link.mid(kLinkScheme.size()).split(QLatin1Char('/'));
  if (parts.size() != 2) return false;
  bool categoryRead = false;
  bool idRead = false;
  const int readCategory = parts[0].toInt(&categoryRead);
  const std::uint32_t readId = parts[1].toUInt(&idRead);
  if (!categoryRead || !idRead || readCategory < 0 ||
      readCategory >= static_cast<int>(objects::kObjectCategoryCount)) {
    return false;
  }
  category = readCategory;
  id = readId;
  return true;
}

QString usedByRichText(const TOpenObjects& objects, std::uint32_t sprite) {
  // Worded as usedByText words it, so that every window and the command-line tool say the same.
  const QString head = escaped("Sprite " + std::to_string(sprite) + ": ");
  const std::vector<TSpriteUser> users = spriteUsers(objects, sprite);
  if (users.empty()) return head + escaped("no object draws it");
  QString text = head;
  for (std::size_t i = 0; i < users.size() && i < kObjectsNamed; ++i) {
    if (i > 0) text += QStringLiteral(", ");
    // Object wording is HTML-escaped, while the href needs none because it holds only the scheme
    // and digits.
    text += QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(objectLink(static_cast<int>(users[i].category), users[i].id),
                     escaped(userText(users[i])));
  }
  // E.g. 11 users: the first 8 are links, then " and " with the count of the remaining 3.
  if (users.size() > kObjectsNamed) {
    text += escaped(" and " + counted(users.size() - kObjectsNamed, "more object"));
  }
  return text;
}

QString usedByRichText(const TEditorCore& core, const TSprite* sprite) {
  // IDs of zero or below name no sprite an object can draw, so they give empty text, as no object
  // file or no sprite does.
  if (!core.objects || !sprite || sprite->ID() <= 0) return {};
  return usedByRichText(*core.objects, static_cast<std::uint32_t>(sprite->ID()));
}

QString plainTextOf(const QString& richText) {
  // Parsing as HTML drops the tags and turns escaped characters back into plain ones.
  QTextDocument document;
  document.setHtml(richText);
  return document.toPlainText();
}

void showObjectLinks(QLabel& label, TfrmMain& main) {
  label.setTextFormat(Qt::RichText);
  label.setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The connection's context is main, so it ends with main, which the lambda refers to; links that
  // are not object links do nothing.
  QObject::connect(&label, &QLabel::linkActivated, &main, [&main](const QString& link) {
    int category = 0;
    std::uint32_t id = 0;
    if (readObjectLink(link, category, id)) emit main.objectRequested(category, id);
  });
}

// Parented to main, so it lives as long as the main window and its list.
TUsedByStatus::TUsedByStatus(TfrmMain& main) : QObject(&main), FMain(main) {
  const QItemSelectionModel* selection = main.SpriteListBox->selectionModel();
  connect(selection, &QItemSelectionModel::currentChanged, this, &TUsedByStatus::refresh);
  const TSpriteListModel* model = main.spriteListModel;
  connect(model, &QAbstractItemModel::dataChanged, this, &TUsedByStatus::refresh);
  connect(model, &QAbstractItemModel::modelReset, this, &TUsedByStatus::refresh);
  connect(model, &QAbstractItemModel::rowsInserted, this, &TUsedByStatus::refresh);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &TUsedByStatus::refresh);
  connect(&main, &TfrmMain::objectsChanged, this, &TUsedByStatus::refresh);
  showObjectLinks(main.statusLine().usedByLabel(), main);
  // Run once so the status bar is right before any signal arrives.
  refresh();
}

void TUsedByStatus::refresh() {
  const TSpriteFile& file = FMain.core().spriteFile;
  const TSprite* sprite = nullptr;
  // While no file is loaded or a load runs, the sprite stays null and the status bar's text is
  // emptied.
  if (file.loaded && !file.isLoading) {
    const QModelIndex current = FMain.SpriteListBox->selectionModel()->currentIndex();
    if (current.isValid()) sprite = spriteOf(current);
  }
  FMain.statusLine().showUsedBy(usedByRichText(FMain.core(), sprite));
}

}  // namespace tess
