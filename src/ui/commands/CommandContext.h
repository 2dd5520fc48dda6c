#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QItemSelectionModel;
class QListView;
class QWidget;

namespace tess {

class QtHost;
class IFileChooser;
class TEditHistory;
class TEditorCore;
class TfrmAssets;
class TfrmMain;
class TSprite;
class TSpriteListModel;
class TStatusLine;
struct TFileDialogSetup;
namespace assets {
class TAssetStore;
}

// What the editing commands may use of the main window, and nothing more: the editor core, the
// boxes and file choosers, the history, the status line, the sprite list with its selection, and
// the window the commands' own dialogs belong to. Everything is looked up when asked for, so the
// context can be made before the window has built its controls.
class TCommandContext {
 public:
  explicit TCommandContext(TfrmMain& main) noexcept : FMain(main) {}

  TEditorCore& core() const noexcept;
  QtHost& host() const noexcept;
  IFileChooser& chooser() const noexcept;
  TEditHistory& history() const noexcept;
  TStatusLine& statusLine() const noexcept;
  // The owner of the progress windows and questions a command shows.
  QWidget& window() const noexcept;

  QListView& list() const noexcept;
  QItemSelectionModel& selection() const noexcept;
  TSpriteListModel& model() const noexcept;
  // The sprite of `row`, or nullptr for a row without one.
  TSprite* spriteAtRow(int row) const noexcept;
  // The selected rows, ascending.
  std::vector<int> selectedRows() const;
  // The row under the last right-button press on the list, which the context-menu forms use.
  int itemIndex() const noexcept;

  // The settings of the open and save windows that Add, Replace and single exports share.
  TFileDialogSetup& openDialog() const noexcept;
  TFileDialogSetup& saveDialog() const noexcept;
  // How long a long command waits before it shows its progress.
  int progressDelayMs() const noexcept;

  // The assets window: `store` shown in it, opening it when it is not open; and the window, if
  // it is open.
  void showAssets(std::unique_ptr<assets::TAssetStore> store) const;
  TfrmAssets* assetsWindow() const noexcept;

  // Tells every window that the object file open beside the sprite file changed (opened,
  // closed, another one), and asks for an object to be shown (`category` an
  // objects::TObjectCategory).
  void objectsChanged() const;
  void showObject(int category, std::uint32_t id) const;

 private:
  TfrmMain& FMain;
};

}  // namespace tess
