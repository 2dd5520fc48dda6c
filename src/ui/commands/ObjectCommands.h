#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/FileChooser.h"
#include "ui/Settings.h"

class QAction;
class QMenu;

namespace tess {

class TCommandContext;
class TOpenObjects;
class TSpriteCommands;

// The commands about the object file open beside the sprite file: opening one, letting it go,
// opening the one beside each sprite file as it is opened, the sprites no object draws, and the
// objects that draw the row under the mouse in the list's menu. The object file is only read:
// no sprite edit changes it.
class TObjectCommands {
 public:
  TObjectCommands(const TCommandContext& context, TSpriteCommands& commands);
  ~TObjectCommands();
  TObjectCommands(const TObjectCommands&) = delete;
  TObjectCommands& operator=(const TObjectCommands&) = delete;

  // Puts the commands into the main window's menus: Open objects..., Close objects and the
  // beside-file switch into `file` before `before`, Select unused sprites at the end of `edit`,
  // and, while objects are open, the objects that draw the row under the mouse into `rowMenu`.
  void addActions(QMenu& file, QAction* before, QMenu& edit, QMenu& rowMenu);

  void OpenObjects1Click();
  void CloseObjects1Click();
  void SelectUnused1Click();
  // Whether opening a sprite file opens the object file of its name beside it; remembered.
  bool opensBeside() const;
  void setOpensBeside(bool open);

  QAction* OpenObjects1 = nullptr;
  QAction* CloseObjects1 = nullptr;
  QAction* OpenObjectsBeside1 = nullptr;  // checked: a sprite file brings its object file
  QAction* SelectUnused1 = nullptr;
  // In the list's menu while objects are open: the objects that draw the row's sprite, or the
  // word that none does.
  QMenu* UsedBy1 = nullptr;
  QAction* NoObjectDraws1 = nullptr;

 private:
  // Another sprite file came into the window: the objects of the one before go with it, and the
  // object file beside the new one comes in when the switch is on.
  void spriteFileReplaced();
  // Reads `path` as the objects of the open sprite file. False with the reason, and the objects
  // open before kept, when it does not read.
  [[nodiscard]] bool openObjects(const std::string& path, std::string& reason);
  void setObjects(std::unique_ptr<TOpenObjects> objects);
  // The title, the actions and every window follow the objects open now.
  void objectsChanged();
  // The used-by entries of the list's menu for the row under the last right press.
  void fillRowMenu(QMenu& menu);
  // An object file that did not read: said on the status line (as a note of what the line
  // shows when `asNote`) and in a box whose details give `reason`.
  void reportUnread(const std::string& path, const std::string& reason, bool asNote);

  const TCommandContext& FContext;
  TSpriteCommands& FCommands;
  TSettings FSettings;
  TFileDialogSetup FOpenDialog;
  QAction* FRowSeparator = nullptr;
};

}  // namespace tess
