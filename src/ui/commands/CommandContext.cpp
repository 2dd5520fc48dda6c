/*
 * Gives the editing commands narrow access to the main window. Each accessor forwards to TfrmMain
 * at the moment it is called, dereferencing the window's own members such as the list box and the
 * model, so these accessors must not be called before those members exist. The two notification
 * methods emit the window's objectsChanged and objectRequested signals on its behalf.
 */
#include "ui/commands/CommandContext.h"

#include <utility>

#include "assets/assetStore.h"
#include "ui/QtHost.h"
#include "ui/views/SpriteListBox.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/TfrmAssets.h"
#include "ui/windows/TfrmMain.h"

namespace tess {

TEditorCore& TCommandContext::core() const noexcept { return FMain.core(); }
QtHost& TCommandContext::host() const noexcept { return FMain.host(); }
IFileChooser& TCommandContext::chooser() const noexcept { return FMain.chooser(); }
TEditHistory& TCommandContext::history() const noexcept { return FMain.history(); }
TStatusLine& TCommandContext::statusLine() const noexcept { return FMain.statusLine(); }
// The main window itself serves as the parent of every dialog a command opens.
QWidget& TCommandContext::window() const noexcept { return FMain; }

QListView& TCommandContext::list() const noexcept { return *FMain.SpriteListBox; }
QItemSelectionModel& TCommandContext::selection() const noexcept {
  // The selection belongs to the list view's model, so it is reached through the list box each
  // time it is asked for.
  return *FMain.SpriteListBox->selectionModel();
}
TSpriteListModel& TCommandContext::model() const noexcept { return *FMain.spriteListModel; }
TSprite* TCommandContext::spriteAtRow(int row) const noexcept {
  return FMain.spriteListModel->spriteAt(row);
}
std::vector<int> TCommandContext::selectedRows() const { return FMain.getSelectedItems(); }
int TCommandContext::itemIndex() const noexcept { return FMain.itemIndex; }

TFileDialogSetup& TCommandContext::openDialog() const noexcept { return FMain.opendialog; }
TFileDialogSetup& TCommandContext::saveDialog() const noexcept { return FMain.SaveDialog; }
int TCommandContext::progressDelayMs() const noexcept { return FMain.progressDelayMs; }

void TCommandContext::showAssets(std::unique_ptr<assets::TAssetStore> store) const {
  // Ownership of the store passes to the main window.
  FMain.showAssets(std::move(store));
}
TfrmAssets* TCommandContext::assetsWindow() const noexcept { return FMain.assetsDialog; }

// Emitted on the main window's behalf, so every connected window hears the change.
void TCommandContext::objectsChanged() const { emit FMain.objectsChanged(); }
void TCommandContext::showObject(int category, std::uint32_t id) const {
  emit FMain.objectRequested(category, id);
}

}  // namespace tess
