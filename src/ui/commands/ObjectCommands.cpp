/*
 * Puts the object-file commands into the main window's menus and keeps the window in step with
 * `core.objects`. The constructor installs the core's onFileReplaced and onObjectsReplaced
 * handlers, and the destructor clears them. A change to `core.objects` made here goes through
 * `setObjects`; a change made by a history step arrives through onObjectsReplaced. Either way,
 * `objectsChanged` updates the actions and the title, and the context is told. Every menu handler
 * runs inside `guarded`, so an exception turns into an error box instead of leaving the event
 * loop.
 */
#include "ui/commands/ObjectCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMetaObject>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "core/editorCore.h"
#include "core/openObjects.h"
#include "core/spriteAnalysis.h"
#include "core/spriteObjects.h"
#include "core/wording.h"
#include "sprite/TSprite.h"
#include "ui/FilePaths.h"
#include "ui/QtHost.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/SelectRows.h"
#include "ui/commands/SpriteCommands.h"
#include "ui/windows/StatusLine.h"

namespace tess {

namespace {

// The caption of every message box these commands show.
const char* const kCaption = "Objects";
// The list's menu names this many objects of a sprite; a sprite that more objects draw is
// rare, and the rest are one look at the objects window away.
constexpr std::size_t kMenuObjects = 30;

// Runs a handler started by the user; an error it raises goes to the general error report.
template <typename Handler>
void guarded(QtHost& host, Handler&& handler) {
  // bad_alloc is caught before std::exception, which it derives from, so it is reported with fixed
  // text rather than its what().
  try {
    handler();
  } catch (const std::bad_alloc&) {
    host.reportError("Out of memory.");
  } catch (const std::exception& error) {
    host.reportError(error.what());
  }
}

}  // namespace

TObjectCommands::TObjectCommands(const TCommandContext& context, TSpriteCommands& commands)
    : FContext(context), FCommands(commands) {
  FOpenDialog.title = QStringLiteral("Open objects");
  FOpenDialog.filter = QStringLiteral("Object files (*.dat)");
  // Assignment replaces any handler installed before, so only the last TObjectCommands built hears
  // these events.
  FContext.core().onFileReplaced = [this] { spriteFileReplaced(); };
  // Objects swapped in by an undo or redo of TPairEditCommand arrive here, since they do not pass
  // through `setObjects`.
  FContext.core().onObjectsReplaced = [this] {
    objectsChanged();
    FContext.objectsChanged();
  };
}

TObjectCommands::~TObjectCommands() {
  // Cleared so the core never calls lambdas that capture a destroyed `this`.
  FContext.core().onFileReplaced = nullptr;
  FContext.core().onObjectsReplaced = nullptr;
}

void TObjectCommands::addActions(QMenu& file, QAction* before, QMenu& edit, QMenu& rowMenu) {
  QtHost& host = FContext.host();
  // The handler is copied into the connection. Using the menu as the connection's context ties the
  // connection's lifetime to the menu.
  const auto command = [&host](QMenu& menu, const QString& caption, auto handler) {
    auto* action = new QAction(caption, &menu);
    QObject::connect(action, &QAction::triggered, &menu,
                     [&host, handler] { guarded(host, handler); });
    return action;
  };
  OpenObjects1 = command(file, QStringLiteral("Open objects..."), [this] { OpenObjects1Click(); });
  CloseObjects1 = command(file, QStringLiteral("Close objects"), [this] { CloseObjects1Click(); });
  // Not built with `command`: this action stores its state through `toggled`, with no handler to
  // guard.
  OpenObjectsBeside1 = new QAction(QStringLiteral("Open objects beside sprite files"), &file);
  OpenObjectsBeside1->setCheckable(true);
  OpenObjectsBeside1->setChecked(FSettings.openObjectsBeside());
  QObject::connect(OpenObjectsBeside1, &QAction::toggled, &file,
                   [this](bool checked) { FSettings.setOpenObjectsBeside(checked); });
  file.insertActions(before, {OpenObjects1, CloseObjects1, OpenObjectsBeside1});

  SelectUnused1 =
      command(edit, QStringLiteral("Select unused sprites"), [this] { SelectUnused1Click(); });
  edit.addAction(SelectUnused1);

  // These three are created once, parented to the row menu, and added to it or taken out of it by
  // `fillRowMenu` each time the menu opens.
  UsedBy1 = new QMenu(QStringLiteral("Used by"), &rowMenu);
  NoObjectDraws1 = new QAction(QStringLiteral("No object draws this sprite"), &rowMenu);
  NoObjectDraws1->setEnabled(false);
  FRowSeparator = new QAction(&rowMenu);
  FRowSeparator->setSeparator(true);
  QObject::connect(&rowMenu, &QMenu::aboutToShow, &rowMenu,
                   [this, &rowMenu] { guarded(FContext.host(), [&] { fillRowMenu(rowMenu); }); });
  // Sets the enabled state and the title for whatever objects are open when the menus are built.
  objectsChanged();
}

bool TObjectCommands::opensBeside() const {
  // Before `addActions` runs, the action does not exist yet, so the stored setting is read
  // instead.
  return OpenObjectsBeside1 ? OpenObjectsBeside1->isChecked() : FSettings.openObjectsBeside();
}

void TObjectCommands::setOpensBeside(bool open) {
  if (OpenObjectsBeside1) {
    // A change of the check state emits `toggled`, and that connection stores the setting.
    OpenObjectsBeside1->setChecked(open);
  } else {
    FSettings.setOpenObjectsBeside(open);
  }
}

void TObjectCommands::OpenObjects1Click() {
  if (!FCommands.mayRun(true)) return;
  FOpenDialog.owner = &FContext.window();
  FOpenDialog.multiSelect = false;
  // The name stays across opens, so it is only derived the first time, from the sprite file.
  if (FOpenDialog.fileName.isEmpty()) {
    // Where the sprite file is, the object file most likely is too.
    const std::string beside = objectFileBeside(FContext.core().currentFileName);
    FOpenDialog.fileName =
        QString::fromStdString(beside.empty() ? FContext.core().currentFileName : beside);
  }
  const QStringList files = FContext.chooser().openFiles(FOpenDialog);
  // The editable check is made again once the dialog has returned.
  if (files.isEmpty() || !FCommands.stillEditable()) return;
  const std::string path = programPath(files.first());
  std::string reason;
  if (!openObjects(path, reason)) {
    // The objects open before stay open, since `openObjects` changes nothing when it fails.
    reportUnread(path, reason, false);
    return;
  }
  // `openObjects` succeeded, so `core.objects` is set here.
  const TOpenObjects& objects = *FContext.core().objects;
  FContext.statusLine().report(
      objectsOpenedText(objects),
      objectsOpenedNotes(objects, FContext.core().spriteFile.Sprites.size()));
}

void TObjectCommands::CloseObjects1Click() {
  if (FContext.core().refusedWhileBusy()) return;
  if (!FContext.core().objects) return;
  // The name is taken now, because `setObjects(nullptr)` below destroys the objects.
  const std::string name = FContext.core().objects->fileName();
  // A question is only asked for objects marked edited; answering no keeps them open.
  if (FContext.core().objects->edited() &&
      !FContext.host().askYesNo("Objects imported into " + name +
                                    " are not saved, and closing it loses them. Close it anyway?",
                                kCaption, TMsgIcon::Warning)) {
    return;
  }
  setObjects(nullptr);
  FContext.statusLine().report("Closed " + name);
}

void TObjectCommands::SelectUnused1Click() {
  if (!FCommands.mayRun(true)) return;
  const TOpenObjects* const objects = FContext.core().objects.get();
  if (!objects) {
    const std::string text =
        "No object file is open: open one with File > Open objects... to see which sprites no "
        "object draws.";
    FContext.statusLine().report(text);
    FContext.host().showMessage(text, kCaption, TMsgIcon::Error);
    return;
  }
  const int found =
      selectRowsWhere(FContext.model(), FContext.selection(), [objects](const TSprite& sprite) {
        // IDs of 0 or less are skipped before the cast, so a negative ID never wraps into a large
        // unsigned one.
        return sprite.ID() > 0 && !objects->used(static_cast<std::uint32_t>(sprite.ID())) &&
               !showsNothing(sprite);
      });
  FContext.statusLine().report("Selected " +
                               counted(static_cast<std::size_t>(found), "unused sprite"));
}

void TObjectCommands::spriteFileReplaced() {
  TEditorCore& core = FContext.core();
  // The old objects are dropped even when the switch is off, because they belonged to the sprite
  // file that is gone.
  if (core.objects) setObjects(nullptr);
  if (!opensBeside() || core.currentFileName.empty()) return;
  const std::string path = objectFileBeside(core.currentFileName);
  if (path.empty()) return;
  std::string reason;
  const bool opened = openObjects(path, reason);
  // The open that brought the sprite file reports when it is done; what became of its object
  // file goes beside that report, and a box waits until the open has ended.
  std::vector<std::string> notes;
  if (opened) {
    notes.push_back(objectsOpenedText(*core.objects));
    // The notes are built now, while `core.objects` is the file just opened, and are carried by
    // value into the queued call.
    for (std::string& note : objectsOpenedNotes(*core.objects, core.spriteFile.Sprites.size())) {
      notes.push_back(std::move(note));
    }
  }
  // Queued on the window, so the message runs after the open that called this has made its own
  // report. Everything it needs is captured by value, since the locals will be gone by then.
  QMetaObject::invokeMethod(
      &FContext.window(),
      [this, opened, path, reason, notes] {
        if (opened) {
          FContext.statusLine().addNotes(notes);
        } else {
          reportUnread(path, reason, true);
        }
      },
      Qt::QueuedConnection);
}

bool TObjectCommands::openObjects(const std::string& path, std::string& reason) {
  TEditorCore& core = FContext.core();
  std::optional<TVersionInfo> chosen;
  // `chosen` stays empty when no version is selected.
  if (core.currentVersion) chosen = *core.currentVersion;
  std::unique_ptr<TOpenObjects> opened;
  try {
    // Exceptions other than bad_alloc go on to the caller, which for a menu command is `guarded`.
    if (!TOpenObjects::open(path, chosen, core.versions, opened, reason)) return false;
  } catch (const std::bad_alloc&) {
    // Running out of memory is turned into a failed open with a reason, so it is reported the same
    // way as an unreadable file.
    reason = "out of memory";
    return false;
  }
  // Reached only on success, so the objects open before are replaced only by ones that read.
  setObjects(std::move(opened));
  return true;
}

void TObjectCommands::setObjects(std::unique_ptr<TOpenObjects> objects) {
  FContext.core().objects = std::move(objects);
  objectsChanged();
  FContext.objectsChanged();
}

void TObjectCommands::objectsChanged() {
  const bool open = FContext.core().objects != nullptr;
  // The actions are null until `addActions`, yet this can run earlier through the
  // onObjectsReplaced handler.
  if (CloseObjects1) CloseObjects1->setEnabled(open);
  if (SelectUnused1) SelectUnused1->setEnabled(open);
  FContext.host().setMainTitle(FContext.core().title());
}

void TObjectCommands::reportUnread(const std::string& path, const std::string& reason,
                                   bool asNote) {
  const std::string name = fileNameOf(path);
  const std::string line = "Cannot open " + name + ": " + reason;
  // The box below is shown in both cases. `asNote` only decides whether the line replaces the
  // status report or is added to it.
  if (asNote) {
    FContext.statusLine().addNotes({line});
  } else {
    FContext.statusLine().report(line);
  }
  FContext.host().showMessageWithDetails(
      "Cannot open the object file " + name + ". The sprite file stays open as it is.", kCaption,
      TMsgIcon::Warning, reason);
}

void TObjectCommands::fillRowMenu(QMenu& menu) {
  // The entries from the last showing are taken out first, so repeated showings never pile them
  // up.
  menu.removeAction(FRowSeparator);
  menu.removeAction(UsedBy1->menuAction());
  menu.removeAction(NoObjectDraws1);
  const TOpenObjects* const objects = FContext.core().objects.get();
  const TSprite* const sprite = FContext.spriteAtRow(FContext.itemIndex());
  // Nothing is added when there are no objects, no sprite at the row, or an ID of 0 or less.
  if (!objects || !sprite || sprite->ID() <= 0) return;
  menu.addAction(FRowSeparator);
  const std::vector<TSpriteUser> users =
      spriteUsers(*objects, static_cast<std::uint32_t>(sprite->ID()));
  if (users.empty()) {
    menu.addAction(NoObjectDraws1);
    return;
  }
  // Clears the entries built for the previous row.
  UsedBy1->clear();
  // For example, with 45 objects drawing the sprite, 30 entries are listed, followed by a disabled
  // "and 15 more objects".
  for (std::size_t i = 0; i < users.size() && i < kMenuObjects; ++i) {
    const int category = static_cast<int>(users[i].category);
    const std::uint32_t id = users[i].id;
    QAction* entry = UsedBy1->addAction(QString::fromStdString(userText(users[i])));
    // Category and ID are captured by value, because `users` is gone once the menu is shown.
    QObject::connect(entry, &QAction::triggered, UsedBy1,
                     [this, category, id] { FContext.showObject(category, id); });
  }
  if (users.size() > kMenuObjects) {
    UsedBy1
        ->addAction(
            QString::fromStdString("and " + counted(users.size() - kMenuObjects, "more object")))
        ->setEnabled(false);
  }
  menu.addAction(UsedBy1->menuAction());
}

}  // namespace tess
