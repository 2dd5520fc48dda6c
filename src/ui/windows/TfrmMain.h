#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "ui/FileChooser.h"

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QMdiArea;
class QMenu;
class QPushButton;

namespace tess {

namespace assets {
class TAssetStore;
}

class QtHost;
class TAssetCommands;
class TfrmAssets;
class TBulkCommands;
class TObjectCommands;
class TCommandContext;
class TEditHistory;
class TEditorCore;
class TWorkJournal;
class TSprite;
class TSpriteListModel;
class TSpriteCommands;
class TfrmFileDialog;
class TfrmNewFile;
class TfrmSaveCompacted;
class TfrmObjectTransfer;
class TfrmFileProperties;
class TfrmAbout;
class TfrmObjects;
class TfrmPreview;
class TfrmSpriteSheet;
class TChildWindow;
class TShortcutFilter;
class TStatusLine;

// The program's only top-level window: the sprite list, the menus, the search, and the host of
// every other window.
class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // The creation handler starts the editor core from `appDirectory` (where config.ini is read);
  // empty: the executable's directory.
  TfrmMain(TEditorCore& core, QtHost& host, IFileChooser& chooser, QWidget* parent = nullptr,
           const QString& appDirectory = QString());
  ~TfrmMain() override;

  TEditorCore& core() const noexcept { return FCore; }
  QtHost& host() const noexcept { return FHost; }
  IFileChooser& chooser() const noexcept { return FChooser; }
  // The undo history of the open file.
  TEditHistory& history() const noexcept { return *FHistory; }
  // What the last command did, in the status bar.
  TStatusLine& statusLine() const noexcept { return *FStatusLine; }
  // The commands about the object file open beside the sprite file, with their actions.
  TObjectCommands& objectCommands() const noexcept { return *FObjects; }
  // The recovery journal of the work in the window.
  TWorkJournal& journal() const noexcept { return *FJournal; }
  // Asks about the unsaved work that editors which ended without saving it left behind, one
  // journal at a time, and recovers the one the user picks.
  void offerRecovery();
  // The note that the journal cannot be written, while it is on screen.
  QWidget* journalWarning() const { return FJournalWarning; }

  // Rebuilds the rows from the sprite file's Sprites at once. The list follows loads and new
  // files by itself; this is for sprites put in place without them.
  void loadSprites();
  // The selected row numbers, ascending.
  std::vector<int> getSelectedItems() const;
  // Shows `child` as a window inside the client area at `pos` (client-area coordinates) and
  // raises it. The child is destroyed when it is closed.
  void showChildWindow(QWidget* child, const QPoint& pos);
  // The part of the client area left of the list, where child windows belong (client-area
  // coordinates).
  QRect freeViewArea() const;

  // The program's own font: Tahoma 11 px where installed, else the platform's sans-serif.
  static QFont windowFont();

  // Handlers of the window, its menus and its list.
  void SpriteListBoxMouseDown(Qt::MouseButton button, const QPoint& pos);
  // Throws std::runtime_error "''<text>'' is not a valid integer value" when the search text is
  // not a 32-bit integer; the button shows it through the general error report.
  void btn_searchClick();
  // The application-wide key filter; returns whether the key was handled (and so consumed).
  bool ApplicationEvents1ShortCut(const QKeyEvent& key);
  // Whether ApplicationEvents1ShortCut handles `key` (Ctrl with one of the nine letters).
  static bool isCommandShortcut(const QKeyEvent& key);
  void New1Click();
  void Open1Click();
  void Save1Click();
  // Shows the window that writes the open pair compacted (objects open only).
  void SaveCompacted1Click();
  // The Objects menu: objects of another client's pair brought in, or chosen ones written out
  // as a pair of their own (the objects window's selection chosen first).
  void ImportObjects1Click();
  void ExportObjects1Click();
  void Properties1Click();
  void About1Click();
  void Exit1Click();
  // The View menu: the preview and the sprite sheet windows.
  void Preview1Click();
  void SpriteSheet1Click();
  // View > Objects: the objects window, opened beside the list or brought to the front.
  void Objects1Click();

  // The sprite editing commands: File menu forms work on the selection, context-menu forms on
  // the row under the last right-button press.
  void Add2Click();
  void Add1Click();
  void Replace1Click();
  void Substituir1Click();
  void Export1Click();
  void Exportar1Click();
  void Clone1Click();
  void Clone2Click();
  void Clear1Click();
  void Clear2Click();
  // The Edit menu. While a load or save runs they are refused like the editing commands.
  void Undo1Click();
  void Redo1Click();
  void CopyImage1Click();
  void Paste1Click();
  void SelectAll1Click();
  void SelectNone1Click();
  void InvertSelection1Click();
  void SelectDuplicates1Click();
  void SelectEmpty1Click();
  // Sprite sheets in and out.
  void ImportSheet1Click();
  void ExportSheet1Click();
  // A client's assets folder: shown beside the file, its sprites added, selected sprites written
  // out as new sheets.
  void OpenAssets1Click();
  void ExportAssets1Click();
  // Shows `store` in the assets window, opening it when it is not open.
  void showAssets(std::unique_ptr<assets::TAssetStore> store);
  // Asset sprites dragged from the assets window: appended as its "Add to sprite file" does.
  void dropAssetIds(const std::vector<std::int64_t>& ids);
  // Files dropped on the window: the images among them are appended as Add does.
  void dropFiles(const QStringList& files);
  // Opens `fileName` as the open window does with "Auto detect", with the same messages when it
  // fails; the program's command line hands its file here.
  void openFromCommandLine(const QString& fileName);

  // How long a long command (a large export, a sheet import) runs before it shows its progress.
  int progressDelayMs = 500;

  // The row under the last right-button press on the list, or -1.
  int itemIndex = 0;
  // Row number -> sprite; refers to the sprite file's sprites without owning them.
  std::vector<TSprite*> SpritesIndex;

  // The one open instance of each child window, or none.
  QPointer<TfrmFileDialog> dialog;
  QPointer<TfrmNewFile> newDialog;
  QPointer<TfrmSaveCompacted> compactDialog;
  QPointer<TfrmObjectTransfer> transferDialog;
  QPointer<TfrmAbout> aboutDialog;
  QPointer<TfrmFileProperties> propertiesDialog;
  QPointer<TfrmPreview> previewDialog;
  QPointer<TfrmSpriteSheet> spriteSheetDialog;
  QPointer<TfrmAssets> assetsDialog;
  QPointer<TfrmObjects> objectsDialog;

  // The two file dialogs of the editing commands, kept for the whole run.
  TFileDialogSetup opendialog;
  TFileDialogSetup SaveDialog;

  // Controls.
  QWidget* background = nullptr;
  QMdiArea* childArea = nullptr;
  QLabel* lbl_search = nullptr;
  QListView* SpriteListBox = nullptr;
  TSpriteListModel* spriteListModel = nullptr;
  QLineEdit* edt_search = nullptr;
  QPushButton* btn_search = nullptr;

  // Menus.
  QMenu* File1 = nullptr;
  QMenu* SelectedItems1 = nullptr;
  QMenu* Edit1 = nullptr;
  QMenu* View1 = nullptr;
  QMenu* Help1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* New1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* SaveCompacted1 = nullptr;
  QMenu* ObjectsMenu1 = nullptr;
  QAction* ImportObjects1 = nullptr;
  QAction* ExportObjects1 = nullptr;
  QAction* Add2 = nullptr;
  QAction* Replace1 = nullptr;
  QAction* Export1 = nullptr;
  QAction* Clone1 = nullptr;
  QAction* Clear1 = nullptr;
  QAction* Properties1 = nullptr;
  QAction* exit1 = nullptr;
  QAction* About1 = nullptr;
  QAction* Preview1 = nullptr;
  QAction* SpriteSheet1 = nullptr;
  QAction* Objects1 = nullptr;
  QAction* Undo1 = nullptr;
  QAction* Redo1 = nullptr;
  QAction* CopyImage1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* SelectNone1 = nullptr;
  QAction* InvertSelection1 = nullptr;
  QAction* SelectDuplicates1 = nullptr;
  QAction* SelectEmpty1 = nullptr;
  QAction* ImportSheet1 = nullptr;
  QAction* SkipTransparentTiles1 = nullptr;  // checked: a sheet import leaves such tiles out
  QAction* ExportSheet1 = nullptr;
  QAction* OpenAssets1 = nullptr;
  QAction* ExportAssets1 = nullptr;
  QAction* Add1 = nullptr;
  QAction* Substituir1 = nullptr;
  QAction* Exportar1 = nullptr;
  QAction* Clone2 = nullptr;
  QAction* Clear2 = nullptr;

 signals:
  // An object file was opened beside the sprite file, or closed (core().objects).
  void objectsChanged();
  // Somebody asked to see an object (a "used by" link): the objects window shows it.
  // `category` is an objects::TObjectCategory.
  void objectRequested(int category, quint32 id);

 protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FormCreate(const QString& appDirectory);
  void buildClientArea();
  void buildMenus();
  // The sprite file released its sprites: drop every row that refers to them.
  // The Edit menu shows what undo and redo would do now.
  void updateEditMenu();
  // The status bar shows how many sprites are selected now.
  void showSelectedCount();
  // Runs a handler started by the user; an error it raises goes to the general error report.
  template <typename Handler>
  void guarded(Handler&& handler);
  QAction* addCommand(QMenu* menu, const QString& caption, void (TfrmMain::*handler)());
  void centreChild(TChildWindow* child);
  // Shows the open and save window in open or save mode, creating it when there is none.
  void showFileDialog(bool saveMode);
  // Shows the import (or else the export) window, in place of one in the other mode.
  void showObjectTransfer(bool importing);
  // Where a view's frame goes, for this run.
  struct TViewPlace {
    bool mayFollow = false;  // the sheet and the preview follow the window until the user
                             // moves or sizes them
    bool follows = false;
    QRect remembered;  // where it was left, for a view that does not follow
  };
  // Puts a view's frame where the user left it during this run, or has it follow the window
  // when it may, or else puts it at `opening`; and keeps track of where the user moves it.
  void placeView(TChildWindow* view, TViewPlace& place, const QRect& opening);
  bool viewFollows(const TChildWindow* view) const;
  // The sheet, the objects window and the preview that follow the window, in their places for
  // its size now.
  void layoutViews();
  // After the client area changed size: every child window back left of the list and inside.
  void keepChildrenInside();

  TEditorCore& FCore;
  QtHost& FHost;
  IFileChooser& FChooser;
  TEditHistory* FHistory = nullptr;
  TWorkJournal* FJournal = nullptr;
  QPointer<QWidget> FJournalWarning;
  std::unique_ptr<TCommandContext> FContext;
  std::unique_ptr<TSpriteCommands> FCommands;
  std::unique_ptr<TBulkCommands> FBulk;
  std::unique_ptr<TAssetCommands> FAssets;
  std::unique_ptr<TObjectCommands> FObjects;
  TShortcutFilter* FShortcuts = nullptr;
  std::unique_ptr<TStatusLine> FStatusLine;
  TViewPlace FPreviewPlace{.mayFollow = true, .follows = false, .remembered = {}};
  TViewPlace FSheetPlace{.mayFollow = true, .follows = false, .remembered = {}};
  TViewPlace FAssetsPlace{.mayFollow = false, .follows = false, .remembered = {}};
  TViewPlace FObjectsPlace{.mayFollow = true, .follows = false, .remembered = {}};
  // The size the preview's frame opened at: the room it takes beside the sheet.
  QSize FPreviewSize;
  // The frames whose place is kept, and their places.
  std::map<QObject*, TViewPlace*> FPlaceOf;
  // Set while the program itself moves the frames, so that only the user's moves count.
  bool FPlacingViews = false;
};

}  // namespace tess
