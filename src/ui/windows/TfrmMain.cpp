/*
 * Builds and runs the editor's main window: a client area with a stretched background, an MDI area
 * for child windows, the sprite list and a search-by-ID field, plus the menus, status line and an
 * application-wide shortcut filter, all tied to the editor core, the edit history and the work
 * journal. Menu actions run through guarded, which turns thrown exceptions into error reports;
 * most of them forward to the command objects, which share one TCommandContext over this window.
 * Child windows are made on first demand, held in member pointers and framed as MDI sub-windows.
 * The preview, sheet, objects and assets views keep a TViewPlace each, which either follows the
 * window's layout or keeps where the user left the view; the event filter tells the two apart
 * through FPlacingViews.
 */
#include "ui/windows/TfrmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "assets/assetStore.h"
#include "core/editorCore.h"
#include "recovery/journalFolder.h"
#include "sprite/TSpriteFile.h"
#include "ui/QtHost.h"
#include "ui/ShortcutFilter.h"
#include "ui/commands/BulkCommands.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/EditHistory.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/SpriteCommands.h"
#include "ui/commands/WorkJournal.h"
#include "ui/views/AssetsGridModel.h"
#include "ui/views/SpriteDelegate.h"
#include "ui/views/SpriteListBox.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/ChildWindow.h"
#include "ui/windows/ClientLayout.h"
#include "ui/windows/RecoveryOffer.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmAbout.h"
#include "ui/windows/TfrmAssets.h"
#include "ui/windows/TfrmFileDialog.h"
#include "ui/windows/TfrmFileProperties.h"
#include "ui/windows/TfrmNewFile.h"
#include "ui/windows/TfrmObjectTransfer.h"
#include "ui/windows/TfrmObjects.h"
#include "ui/windows/TfrmPreview.h"
#include "ui/windows/TfrmSaveCompacted.h"
#include "ui/windows/TfrmSpriteSheet.h"
#include "ui/windows/UsedBy.h"
#include "ui/windows/ViewPlacement.h"

namespace tess {

namespace {

// The client size the controls' stored geometries were laid out for; the layout stretches and
// anchors them relative to it.
constexpr QSize kClientSize(662, 487);
constexpr QPoint kScreenPosition(293, 154);
constexpr QPoint kNewFilePosition(100, 100);
constexpr QPoint kFileDialogPosition(20, 20);
// A menu item with a picture gets at least 32 + 2 * 2 = 36 pixels of height.
constexpr int kMenuPictureSize = 32;
constexpr int kMenuPictureMargin = 2;

// The picture under everything else in the client area, stretched over it and drawn with its
// transparency over the button-face colour.
class TBackground : public QWidget {
 public:
  // The paint below fills the whole rectangle itself, so Qt need not clear the background before
  // each paint.
  TBackground(const QString& resource, QWidget* parent) : QWidget(parent), FPicture(resource) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (FPicture.isNull()) return;
    // The scaled copy is rebuilt only when the widget's size has changed, not on every paint.
    if (FScaled.size() != size()) {
      FScaled = FPicture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.drawPixmap(0, 0, FScaled);
  }

 private:
  QPixmap FPicture;
  QPixmap FScaled;
};

// Menus of the main window show their pictures at full size.
class TMenuPictureStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // Only menus get the larger picture size; every other widget keeps the base style's small-icon
    // size.
    if (metric == PM_SmallIconSize && qobject_cast<const QMenu*>(widget)) {
      return kMenuPictureSize;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_MenuItem) return result;
    // Items with a picture are as tall as the picture and a small margin.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (item && !item->icon.isNull()) {
      // The larger of the two heights is kept, so an item whose text is already taller than 36
      // pixels is not shrunk.
      result.setHeight(std::max(result.height(), kMenuPictureSize + 2 * kMenuPictureMargin));
    }
    return result;
  }
};

// What the search field holds, as a 32-bit signed integer: an optional sign and decimal digits,
// nothing else.
std::int32_t searchNumber(const QString& text) {
  const std::string digits = text.toStdString();
  const char* first = digits.data();
  const char* const last = digits.data() + digits.size();
  // std::from_chars accepts a leading '-' but not a '+', so a '+' is stepped over here. Traces:
  // "+12" gives 12, "-5" gives -5, while "", "+", "12a" and "3000000000" (out of the 32-bit range)
  // all throw.
  if (first != last && *first == '+') ++first;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value, 10);
  if (first == last || error != std::errc() || end != last) {
    // When reached through a guarded handler this message ends up in the host's error report.
    throw std::runtime_error("''" + digits + "'' is not a valid integer value");
  }
  return value;
}

}  // namespace

// Runs a UI handler and turns a std::bad_alloc into an "Out of memory." report and any other
// std::exception into a report of its text; bad_alloc is caught first because it also derives from
// std::exception. Exceptions of other types are not caught here.
template <typename Handler>
void TfrmMain::guarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    FHost.reportError("Out of memory.");
  } catch (const std::exception& error) {
    FHost.reportError(error.what());
  }
}

QFont TfrmMain::windowFont() {
  QFont font(QStringLiteral("Tahoma"));
  // QFontInfo names the family actually resolved, so a missing Tahoma shows up as a different
  // family and the system's general font is used instead. Either way the size is fixed at 11
  // pixels.
  if (QFontInfo(font).family().compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) != 0) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPixelSize(11);
  return font;
}

TfrmMain::TfrmMain(TEditorCore& core, QtHost& host, IFileChooser& chooser, QWidget* parent,
                   const QString& appDirectory)
    : QMainWindow(parent), FCore(core), FHost(host), FChooser(chooser) {
  FHost.attachMainWindow(this);
  FHistory = new TEditHistory(this);
  FJournal = new TWorkJournal(FCore, *FHistory, recovery::recoveryFolder(), this);
  // Whenever the core discards work, the recovery journal is emptied with it.
  FCore.onDiscardingWork = [this] { FJournal->discard(); };
  connect(FJournal, &TWorkJournal::cannotWrite, this, [this](const QString& why) {
    FStatusLine->report("Unsaved work is not kept for recovery: " + why.toStdString());
    const QString text =
        QStringLiteral(
            "Unsaved work cannot be kept for recovery after a crash (%1). You can go "
            "on working; save to keep your work.")
            .arg(why);
    // One box at a time: a later failure while it is still up only changes what it says.
    if (auto* shown = qobject_cast<QMessageBox*>(FJournalWarning.data())) {
      shown->setText(text);
      return;
    }
    // Not modal: the user's work goes on, the journal must never stand in its way.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Recovery"), text,
                                QMessageBox::Ok, this);
    // The box deletes itself once closed, so the next failure after that makes a fresh one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    FJournalWarning = box;
  });
  // The context is made first because every command object takes it; the other three also take the
  // sprite commands, so those come second. All of them must exist before buildMenus, which reads
  // FBulk's import option and lets FObjects add its actions.
  FContext = std::make_unique<TCommandContext>(*this);
  FCommands = std::make_unique<TSpriteCommands>(*FContext);
  FBulk = std::make_unique<TBulkCommands>(*FContext, *FCommands);
  FAssets = std::make_unique<TAssetCommands>(*FContext, *FCommands);
  FObjects = std::make_unique<TObjectCommands>(*FContext, *FCommands);
  setAcceptDrops(true);

  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(QStringLiteral(":/images/icon-main.png")));
  setFont(windowFont());

  // Open and save settings for the image files the commands read and write, kept for the command
  // objects to use.
  opendialog.filter = QStringLiteral("PNG File (*.png);;Bitmap File (*.bmp)");
  opendialog.filterIndex = 1;
  SaveDialog.defaultSuffix = QStringLiteral("png");
  SaveDialog.filter = QStringLiteral("*.png");
  SaveDialog.title = QStringLiteral("Escolha o local para salvar o arquivo spr!");

  // The client area comes before the menus, which hook the sprite list's context menu, and the
  // status line must exist before the selection signals below are connected, since
  // showSelectedCount reports through it.
  buildClientArea();
  buildMenus();
  FStatusLine = std::make_unique<TStatusLine>(*statusBar());
  new TUsedByStatus(*this);
  // The count of selected sprites follows every change of the selection; a reset of the rows
  // (a load, New) empties it without a word, and so does the removal of rows.
  connect(SpriteListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfrmMain::showSelectedCount);
  connect(spriteListModel, &QAbstractItemModel::modelReset, this, &TfrmMain::showSelectedCount);
  connect(spriteListModel, &QAbstractItemModel::rowsRemoved, this, &TfrmMain::showSelectedCount);
  // Opens at the client size of its design; the client area's layout lets it grow from there.
  adjustSize();
  move(kScreenPosition);

  // A key counts as handled when the shortcut handler says so, and a Ctrl command key also counts
  // as handled when its handler threw, because guarded then leaves handled false.
  FShortcuts = new TShortcutFilter(
      [this](const QKeyEvent& key) {
        bool handled = false;
        guarded([&] { handled = ApplicationEvents1ShortCut(key); });
        return handled || isCommandShortcut(key);
      },
      &TfrmMain::isCommandShortcut, this);
  // An application event filter sees key events for every widget, so the shortcuts work whichever
  // child window has focus.
  QCoreApplication::instance()->installEventFilter(FShortcuts);

  // Runs last: it needs the list model and the edit history built above.
  FormCreate(appDirectory);
}

TfrmMain::~TfrmMain() {
  // Both callbacks capture this window; clearing them keeps the core from calling into it once it
  // is gone.
  FCore.onDiscardingWork = nullptr;
  FCore.onVersionChanged = nullptr;
  // The frames outlive this body; they must not report to places already gone.
  for (const auto& [frame, place] : FPlaceOf) {
    frame->removeEventFilter(this);
    // This also drops the destroyed-signal handler placeView connected, so a frame dying later
    // does not touch FPlaceOf.
    disconnect(frame, nullptr, this, nullptr);
  }
  FPlaceOf.clear();
  childArea->removeEventFilter(this);
  SpriteListBox->removeEventFilter(this);
  // The filter is removed from the application only when it was made.
  if (FShortcuts) QCoreApplication::instance()->removeEventFilter(FShortcuts);
  // The child windows look at this window's fields while they go, so they go first.
  const QList<QMdiSubWindow*> children = childArea->subWindowList();
  for (QMdiSubWindow* sub : children) delete sub;
  // The host is detached only if it still points at this window, not at a newer one.
  if (FHost.mainWindow() == this) FHost.attachMainWindow(nullptr);
}

void TfrmMain::buildClientArea() {
  auto* client = new QWidget(this);
  auto* placement = new TClientLayout(kClientSize, client);
  using Anchor = TClientLayout::Anchor;
  setCentralWidget(client);

  // Created bottom to top: each control lies over the ones made before it.
  lbl_search = new QLabel(QStringLiteral("Search by ID:"), client);
  lbl_search->setGeometry(479, 8, 66, 13);
  lbl_search->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  placement->addWidget(lbl_search, lbl_search->geometry(), Anchor::Right);

  background = new TBackground(QStringLiteral(":/images/background.png"), client);
  background->setGeometry(QRect(QPoint(0, 0), kClientSize));
  placement->addWidget(background, background->geometry(), Anchor::Fill);

  childArea = new QMdiArea(client);
  childArea->setGeometry(QRect(QPoint(0, 0), kClientSize));
  // No brush, no autofill and a translucent background let the background picture show through the
  // MDI area.
  childArea->setBackground(Qt::NoBrush);
  childArea->setFrameShape(QFrame::NoFrame);
  childArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  childArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  childArea->setFocusPolicy(Qt::NoFocus);
  childArea->setAttribute(Qt::WA_TranslucentBackground);
  childArea->viewport()->setAutoFillBackground(false);
  childArea->setAutoFillBackground(false);
  placement->addWidget(childArea, childArea->geometry(), Anchor::Fill);
  // Moves and resizes of the area reach eventFilter, which lays the views out again.
  childArea->installEventFilter(this);

  auto* list = new TSpriteListBox(client);
  SpriteListBox = list;
  list->setGeometry(479, 35, 175, 444);
  list->installEventFilter(this);
  placement->addWidget(list, list->geometry(), Anchor::RightGrowing);
  list->setToolTip(QStringLiteral("Right click to show the menu"));
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setItemDelegate(new TSpriteDelegate(list));
  // The model reads the same SpritesIndex this window searches in btn_searchClick, so a row number
  // found there is a model row.
  spriteListModel = new TSpriteListModel(SpritesIndex, list);
  list->setModel(spriteListModel);
  // Lay a new file's rows out now rather than on the next pass of the event loop, so that
  // whatever runs next (a search, a paint) sees them.
  connect(spriteListModel, &QAbstractItemModel::modelReset, list,
          [list] { list->doItemsLayout(); });
  connect(list, &TSpriteListBox::mouseDown, this,
          [this](Qt::MouseButton button, const QPoint& pos) {
            guarded([&] { SpriteListBoxMouseDown(button, pos); });
          });

  edt_search = new QLineEdit(QStringLiteral("0"), client);
  edt_search->setGeometry(479, 8, 130, 21);
  placement->addWidget(edt_search, edt_search->geometry(), Anchor::Right);
  // Only digits can be typed, of any length; an empty field or a number past the 32-bit range
  // still reaches searchNumber, which throws.
  edt_search->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edt_search));

  btn_search = new QPushButton(QStringLiteral("Search"), client);
  btn_search->setGeometry(615, 8, 39, 21);
  placement->addWidget(btn_search, btn_search->geometry(), Anchor::Right);
  connect(btn_search, &QPushButton::clicked, this,
          [this] { guarded([this] { btn_searchClick(); }); });
  // Enter in the field searches as the button does.
  connect(edt_search, &QLineEdit::returnPressed, this,
          [this] { guarded([this] { btn_searchClick(); }); });

  // Tab goes from the list to the field to the button.
  setTabOrder(SpriteListBox, edt_search);
  setTabOrder(edt_search, btn_search);
  SpriteListBox->setFocus();
}

// Every action made here runs its handler through guarded, so a handler that throws becomes an
// error report instead of leaving the event loop.
QAction* TfrmMain::addCommand(QMenu* menu, const QString& caption, void (TfrmMain::*handler)()) {
  QAction* action = menu->addAction(caption);
  connect(action, &QAction::triggered, this,
          [this, handler] { guarded([&] { (this->*handler)(); }); });
  return action;
}

void TfrmMain::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setNativeMenuBar(false);

  // A null picture leaves the action without an icon.
  const auto withShortcut = [](QAction* action, QKeyCombination key, const char* picture) {
    action->setShortcut(QKeySequence(key));
    if (picture) action->setIcon(QIcon(QString::fromLatin1(picture)));
    return action;
  };

  File1 = bar->addMenu(QStringLiteral("File"));
  New1 = withShortcut(addCommand(File1, QStringLiteral("New"), &TfrmMain::New1Click),
                      Qt::CTRL | Qt::Key_N, ":/images/menu-new.png");
  Open1 = withShortcut(addCommand(File1, QStringLiteral("Open"), &TfrmMain::Open1Click),
                       Qt::CTRL | Qt::Key_O, ":/images/menu-open.png");
  Save1 = withShortcut(addCommand(File1, QStringLiteral("Save"), &TfrmMain::Save1Click),
                       Qt::CTRL | Qt::Key_S, ":/images/menu-save.png");
  SaveCompacted1 =
      addCommand(File1, QStringLiteral("Save compacted..."), &TfrmMain::SaveCompacted1Click);
  // Ctrl+A adds and Ctrl+C clones here; select all and copy image use other keys. The Ctrl letters
  // given to these actions (A, C, D, E, N, O, P, R, S) are the ones isCommandShortcut and
  // ApplicationEvents1ShortCut handle, so the lists must change together.
  Add2 = withShortcut(addCommand(File1, QStringLiteral("Add"), &TfrmMain::Add2Click),
                      Qt::CTRL | Qt::Key_A, nullptr);
  ImportSheet1 =
      addCommand(File1, QStringLiteral("Import sprite sheet..."), &TfrmMain::ImportSheet1Click);
  SkipTransparentTiles1 = File1->addAction(QStringLiteral("Skip transparent tiles on import"));
  SkipTransparentTiles1->setCheckable(true);
  SkipTransparentTiles1->setChecked(FBulk->skipTransparentTiles);
  connect(SkipTransparentTiles1, &QAction::toggled, this,
          [this](bool checked) { FBulk->skipTransparentTiles = checked; });
  OpenAssets1 =
      addCommand(File1, QStringLiteral("Open client assets..."), &TfrmMain::OpenAssets1Click);
  SelectedItems1 = File1->addMenu(QStringLiteral("Selected Items"));
  Replace1 =
      withShortcut(addCommand(SelectedItems1, QStringLiteral("Replace"), &TfrmMain::Replace1Click),
                   Qt::CTRL | Qt::Key_R, nullptr);
  Export1 =
      withShortcut(addCommand(SelectedItems1, QStringLiteral("Export"), &TfrmMain::Export1Click),
                   Qt::CTRL | Qt::Key_E, nullptr);
  ExportSheet1 = addCommand(SelectedItems1, QStringLiteral("Export as sprite sheet..."),
                            &TfrmMain::ExportSheet1Click);
  ExportAssets1 = addCommand(SelectedItems1, QStringLiteral("Export as client sheets..."),
                             &TfrmMain::ExportAssets1Click);
  Clone1 = withShortcut(addCommand(SelectedItems1, QStringLiteral("Clone"), &TfrmMain::Clone1Click),
                        Qt::CTRL | Qt::Key_C, nullptr);
  Clear1 = withShortcut(addCommand(SelectedItems1, QStringLiteral("Clear"), &TfrmMain::Clear1Click),
                        Qt::CTRL | Qt::Key_D, nullptr);
  Properties1 =
      withShortcut(addCommand(File1, QStringLiteral("Properties"), &TfrmMain::Properties1Click),
                   Qt::CTRL | Qt::Key_P, ":/images/menu-properties.png");
  exit1 = addCommand(File1, QStringLiteral("exit"), &TfrmMain::Exit1Click);

  Edit1 = bar->addMenu(QStringLiteral("Edit"));
  Undo1 = addCommand(Edit1, QStringLiteral("Undo"), &TfrmMain::Undo1Click);
  Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Redo1 = addCommand(Edit1, QStringLiteral("Redo"), &TfrmMain::Redo1Click);
  Redo1->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  Edit1->addSeparator();
  CopyImage1 = addCommand(Edit1, QStringLiteral("Copy image"), &TfrmMain::CopyImage1Click);
  CopyImage1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
  Paste1 = addCommand(Edit1, QStringLiteral("Paste"), &TfrmMain::Paste1Click);
  Paste1->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
  Edit1->addSeparator();
  SelectAll1 = addCommand(Edit1, QStringLiteral("Select all"), &TfrmMain::SelectAll1Click);
  SelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Slash));
  SelectNone1 = addCommand(Edit1, QStringLiteral("Select none"), &TfrmMain::SelectNone1Click);
  SelectNone1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backslash));
  InvertSelection1 =
      addCommand(Edit1, QStringLiteral("Invert selection"), &TfrmMain::InvertSelection1Click);
  InvertSelection1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  SelectDuplicates1 =
      addCommand(Edit1, QStringLiteral("Select duplicates"), &TfrmMain::SelectDuplicates1Click);
  SelectEmpty1 = addCommand(Edit1, QStringLiteral("Select empty"), &TfrmMain::SelectEmpty1Click);
  connect(FHistory, &TEditHistory::changed, this, &TfrmMain::updateEditMenu);
  // The history's clean state drives the core's unsaved flag: leaving the clean point marks the
  // file unsaved, undoing back to it clears the mark.
  connect(FHistory, &TEditHistory::cleanChanged, this,
          [this](bool clean) { FCore.setUnsaved(!clean); });
  updateEditMenu();

  View1 = bar->addMenu(QStringLiteral("View"));
  Preview1 = addCommand(View1, QStringLiteral("Preview"), &TfrmMain::Preview1Click);
  Preview1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
  SpriteSheet1 = addCommand(View1, QStringLiteral("Sprite sheet"), &TfrmMain::SpriteSheet1Click);
  SpriteSheet1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
  Objects1 = addCommand(View1, QStringLiteral("Objects"), &TfrmMain::Objects1Click);
  Objects1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
  // A "used by" link, or anyone else, asks for an object: the objects window shows it.
  connect(this, &TfrmMain::objectRequested, this, [this](int category, quint32 id) {
    guarded([&] {
      Objects1Click();
      // Objects1Click can end without a window, and a category outside the enum's range is ignored
      // rather than cast.
      if (objectsDialog && category >= 0 &&
          category < static_cast<int>(objects::kObjectCategoryCount)) {
        objectsDialog->showObject(static_cast<objects::TObjectCategory>(category), id);
      }
    });
  });

  ObjectsMenu1 = bar->addMenu(QStringLiteral("Objects"));
  ImportObjects1 =
      addCommand(ObjectsMenu1, QStringLiteral("Import objects..."), &TfrmMain::ImportObjects1Click);
  ExportObjects1 =
      addCommand(ObjectsMenu1, QStringLiteral("Export objects..."), &TfrmMain::ExportObjects1Click);

  Help1 = bar->addMenu(QStringLiteral("Help"));
  About1 = addCommand(Help1, QStringLiteral("About"), &TfrmMain::About1Click);

  PopupMenu1 = new QMenu(this);
  Add1 = addCommand(PopupMenu1, QStringLiteral("Add"), &TfrmMain::Add1Click);
  Substituir1 = addCommand(PopupMenu1, QStringLiteral("Replace"), &TfrmMain::Substituir1Click);
  Exportar1 = addCommand(PopupMenu1, QStringLiteral("Export"), &TfrmMain::Exportar1Click);
  Clone2 = addCommand(PopupMenu1, QStringLiteral("Clone"), &TfrmMain::Clone2Click);
  Clear2 = addCommand(PopupMenu1, QStringLiteral("Clear"), &TfrmMain::Clear2Click);
  connect(SpriteListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport.
    PopupMenu1->popup(SpriteListBox->viewport()->mapToGlobal(pos));
  });
  FObjects->addActions(*File1, SelectedItems1->menuAction(), *Edit1, *PopupMenu1);

  // Made last, so it is destroyed after the menu that uses it.
  auto* pictureStyle = new TMenuPictureStyle;
  pictureStyle->setParent(this);
  File1->setStyle(pictureStyle);
}

void TfrmMain::FormCreate(const QString& appDirectory) {
  // The index is emptied before the list model starts following the document.
  SpritesIndex.clear();
  const QString dir =
      appDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : appDirectory;
  // A catalog that cannot be read has been reported and the program asked to end; the window is
  // made all the same, so that it can be destroyed as always, but never shown.
  static_cast<void>(FCore.initEditor(dir.toStdString()));
  setWindowTitle(QString::fromLatin1(appTitle));
  // Followed from here on: the list starts with its one blank row, which the start-up release
  // of the (empty) sprites must not take away.
  spriteListModel->follow(FCore.document);
  FCore.onVersionChanged = [this] {
    // Sprites are shown as storing alpha when no version is chosen yet or the chosen one has
    // alpha.
    spriteListModel->setStoresAlpha(!FCore.currentVersion || FCore.currentVersion->alpha);
  };
  FHistory->follow(FCore.spriteFile);
}

void TfrmMain::updateEditMenu() {
  Undo1->setText(FHistory->undoText());
  Undo1->setEnabled(FHistory->canUndo());
  Redo1->setText(FHistory->redoText());
  Redo1->setEnabled(FHistory->canRedo());
}

void TfrmMain::Undo1Click() {
  if (FCore.refusedWhileBusy()) return;
  if (!FHistory->canUndo()) return;
  // The menu's text, less its "Undo ".
  const std::string step = FHistory->undoText().mid(5).toStdString();
  FHistory->undo();
  FStatusLine->report("Undone: " + step);
}

void TfrmMain::Redo1Click() {
  if (FCore.refusedWhileBusy()) return;
  if (!FHistory->canRedo()) return;
  const std::string step = FHistory->redoText().mid(5).toStdString();
  FHistory->redo();
  FStatusLine->report("Redone: " + step);
}

void TfrmMain::showSelectedCount() {
  if (!FCore.spriteFile.loaded) {
    // With no file loaded the status line shows no count at all.
    FStatusLine->showSelected(std::nullopt);
    return;
  }
  FStatusLine->showSelected(selectedRowCount(SpriteListBox->selectionModel()->selection()));
}

void TfrmMain::loadSprites() { spriteListModel->rebuild(FCore.spriteFile.Sprites); }

// Selection ranges may touch or overlap, so rows are gathered, sorted and made unique: ranges 5-7
// and 2-3 give 2, 3, 5, 6, 7.
std::vector<int> TfrmMain::getSelectedItems() const {
  std::vector<int> rows;
  const QItemSelection selection = SpriteListBox->selectionModel()->selection();
  for (const QItemSelectionRange& range : selection) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TfrmMain::showChildWindow(QWidget* child, const QPoint& pos) {
  // A child already framed in this area keeps its frame; only a new one is wrapped and added.
  auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
  if (!sub || sub->mdiArea() != childArea) {
    // A title bar with the window's icon and a close box, as fixed dialogs have; the style only
    // draws the close box next to a system menu.
    sub = new TChildFrame;
    sub->setWidget(child);
    childArea->addSubWindow(sub, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(child->windowIcon());
    sub->adjustSize();
    // A child with equal minimum and maximum sizes gets a frame of fixed size too.
    if (child->minimumSize() == child->maximumSize()) sub->setFixedSize(sub->sizeHint());
  }
  sub->move(pos);
  child->show();
  sub->show();
  sub->raise();
  childArea->setActiveSubWindow(sub);
}

void TfrmMain::centreChild(TChildWindow* child) {
  QWidget* frame = child->frame();
  const QSize area = childArea->size();
  // Offsets are clamped at 0, so a frame larger than the area sits at its top-left corner. With
  // the area at 662x487 and a 200x100 frame the child goes to (231, 193).
  child->moveTo(QPoint(std::max(0, (area.width() - frame->width()) / 2),
                       std::max(0, (area.height() - frame->height()) / 2)));
}

void TfrmMain::SpriteListBoxMouseDown(Qt::MouseButton button, const QPoint& pos) {
  if (!FCore.spriteFile.loaded) return;
  // Any press clears the remembered row; only a right press over a row sets it, so a right press
  // on empty space leaves -1.
  itemIndex = -1;
  if (button != Qt::RightButton) return;
  const QModelIndex row = SpriteListBox->indexAt(pos);
  if (row.isValid()) itemIndex = row.row();
}

void TfrmMain::btn_searchClick() {
  if (!FCore.spriteFile.loaded) return;
  const std::int32_t id = searchNumber(edt_search->text());
  // The first row whose sprite has the ID wins; empty entries are skipped.
  for (std::size_t row = 0; row < SpritesIndex.size(); ++row) {
    const TSprite* sprite = SpritesIndex[row];
    if (!sprite || sprite->ID() != id) continue;
    const QModelIndex found = spriteListModel->index(static_cast<int>(row));
    if (SpriteListBox->currentIndex() != found) {
      // NoUpdate moves the current row without changing the selection; nothing happens when the
      // found row is already current.
      SpriteListBox->selectionModel()->setCurrentIndex(found, QItemSelectionModel::NoUpdate);
      SpriteListBox->scrollTo(found, QAbstractItemView::EnsureVisible);
    }
    return;
  }
  FHost.showMessage("Id not found.", "Error!", TMsgIcon::Error);
}

bool TfrmMain::isCommandShortcut(const QKeyEvent& key) {
  // Only Ctrl is required; other modifiers held with it do not stop a match, so Ctrl+Shift+S
  // counts too.
  if (!key.modifiers().testFlag(Qt::ControlModifier)) return false;
  switch (key.key()) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_D:
    case Qt::Key_E:
    case Qt::Key_N:
    case Qt::Key_O:
    case Qt::Key_P:
    case Qt::Key_R:
    case Qt::Key_S:
      return true;
    default:
      return false;
  }
}

bool TfrmMain::ApplicationEvents1ShortCut(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Escape) {
    // Ends the program itself when it may; otherwise it has asked or said why not.
    static_cast<void>(FCore.closeEditor());
    // Escape is not reported as handled, so the key still goes on to its target.
    return false;
  }
  if (!isCommandShortcut(key)) return false;
  switch (key.key()) {
    case Qt::Key_A:
      Add2Click();
      break;
    case Qt::Key_C:
      Clone1Click();
      break;
    case Qt::Key_D:
      Clear1Click();
      break;
    case Qt::Key_E:
      Export1Click();
      break;
    case Qt::Key_N:
      New1Click();
      break;
    case Qt::Key_O:
      Open1Click();
      break;
    case Qt::Key_P:
      Properties1Click();
      break;
    case Qt::Key_R:
      Replace1Click();
      break;
    case Qt::Key_S:
      Save1Click();
      break;
    default:
      break;
  }
  // Every Ctrl command key counts as handled here, whatever its handler did.
  return true;
}

void TfrmMain::New1Click() {
  if (!newDialog) {
    newDialog = new TfrmNewFile(*this);
    showChildWindow(newDialog, kNewFilePosition);
  } else {
    // An open new-file window is kept and its list of run-only versions refreshed.
    newDialog->listAddedVersions();
  }
  newDialog->moveTo(kNewFilePosition);
  // Only one of the new-file and file windows is up at a time; showFileDialog closes the other one
  // the same way.
  if (dialog) dialog->closeWindow();
  if (newDialog) newDialog->bringToFront();
}

void TfrmMain::Open1Click() {
  // The open/save window of the running load or save would change its mode under it.
  if (FCore.refusedWhileBusy()) return;
  showFileDialog(false);
}

// Opens without the busy check Open1Click makes, choosing the first version entry and running the
// load at once.
void TfrmMain::openFromCommandLine(const QString& fileName) {
  showFileDialog(false);
  if (!dialog) return;
  // A name relative to the folder the editor was started in would name another file, or none,
  // once the title shows it and the save window offers it again.
  dialog->edtSpr->setText(fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath());
  dialog->cmbVersion->setCurrentIndex(0);
  dialog->btnExecuteClick();
}

void TfrmMain::Save1Click() {
  if (FCore.refusedWhileBusy()) return;
  if (!FCore.spriteFile.loaded) {
    FHost.showMessage("No file open!", "Error!", TMsgIcon::Error);
    return;
  }
  showFileDialog(true);
}

void TfrmMain::SaveCompacted1Click() {
  if (FCore.refusedWhileBusy()) return;
  // Compacted saving needs both a loaded sprite file and the object file.
  if (!FCore.spriteFile.loaded || !FCore.objects) {
    FHost.showMessage(
        "Save compacted needs the object file: open one with File > Open objects... first.",
        "Save compacted", TMsgIcon::Error);
    return;
  }
  if (!compactDialog) {
    compactDialog = new TfrmSaveCompacted(*this);
    showChildWindow(compactDialog, kFileDialogPosition);
  }
  if (compactDialog) compactDialog->bringToFront();
}

void TfrmMain::ImportObjects1Click() { showObjectTransfer(true); }

void TfrmMain::ExportObjects1Click() { showObjectTransfer(false); }

void TfrmMain::showObjectTransfer(bool importing) {
  const auto mode = importing ? TfrmObjectTransfer::Mode::Import : TfrmObjectTransfer::Mode::Export;
  if (FCore.refusedWhileBusy()) return;
  if (!FCore.spriteFile.loaded || !FCore.objects) {
    FHost.showMessage("Open a sprite file and its objects first (File > Open objects...).",
                      importing ? "Import objects" : "Export objects", TMsgIcon::Error);
    return;
  }
  // A transfer window in the other mode is closed first; when closing has cleared the pointer, one
  // in the wanted mode is made next.
  if (transferDialog && transferDialog->mode() != mode) transferDialog->closeWindow();
  if (!transferDialog) {
    transferDialog = new TfrmObjectTransfer(*this, mode);
    showChildWindow(transferDialog, kFileDialogPosition);
    // An export window starts with the objects selected in the objects window, when that window is
    // open.
    if (!importing && objectsDialog) {
      transferDialog->chooseSelected(objectsDialog->selectedObjects());
    }
  }
  if (transferDialog) transferDialog->bringToFront();
}

void TfrmMain::showFileDialog(bool saveMode) {
  if (!dialog) {
    dialog = new TfrmFileDialog(*this);
    showChildWindow(dialog, kFileDialogPosition);
  }
  dialog->moveTo(kFileDialogPosition);
  if (newDialog) newDialog->closeWindow();
  // Checked again because closing the new-file window runs code that could end this one as well.
  if (!dialog) return;
  if (saveMode) {
    dialog->enterInSaveMode();
  } else {
    dialog->enterInOpenMode();
  }
  if (dialog) dialog->bringToFront();
}

void TfrmMain::Properties1Click() {
  if (!FCore.spriteFile.loaded) {
    FHost.showMessage("No file open!", "Error!", TMsgIcon::Error);
    return;
  }
  if (!propertiesDialog) {
    propertiesDialog = new TfrmFileProperties(*this);
    // Shown first at the origin, since the frame's size is only known once it is framed, then
    // centred.
    showChildWindow(propertiesDialog, QPoint(0, 0));
    centreChild(propertiesDialog);
  }
  propertiesDialog->actualize();
  if (propertiesDialog) propertiesDialog->bringToFront();
}

void TfrmMain::About1Click() {
  if (aboutDialog) {
    aboutDialog->bringToFront();
    return;
  }
  aboutDialog = new TfrmAbout(*this);
  showChildWindow(aboutDialog, QPoint(0, 0));
  centreChild(aboutDialog);
}

void TfrmMain::Exit1Click() {
  // Ends the program itself when it may; otherwise it has asked or said why not.
  static_cast<void>(FCore.closeEditor());
}

void TfrmMain::Preview1Click() {
  if (previewDialog) {
    previewDialog->bringToFront();
    return;
  }
  previewDialog = new TfrmPreview(*this);
  showChildWindow(previewDialog, QPoint(8, 8));
  // The size the preview opens at is the room it asks for beside the sheet.
  FPreviewSize = previewDialog->frame()->size();
  placeView(previewDialog, FPreviewPlace, previewPlace(freeViewArea(), FPreviewSize));
}

void TfrmMain::SpriteSheet1Click() {
  if (spriteSheetDialog) {
    spriteSheetDialog->bringToFront();
    return;
  }
  spriteSheetDialog = new TfrmSpriteSheet(*this);
  showChildWindow(spriteSheetDialog, QPoint(0, 0));
  placeView(spriteSheetDialog, FSheetPlace, sheetPlace(freeViewArea(), std::nullopt));
}

void TfrmMain::Objects1Click() {
  if (objectsDialog) {
    objectsDialog->bringToFront();
    return;
  }
  objectsDialog = new TfrmObjects(*this);
  showChildWindow(objectsDialog, QPoint(0, 0));
  const std::optional<QRect> preview =
      previewDialog ? std::optional<QRect>(previewDialog->frame()->geometry()) : std::nullopt;
  placeView(objectsDialog, FObjectsPlace, sheetPlace(freeViewArea(), preview));
}

// The room left of the sprite list, less the gap, in the area's own coordinates. Width is at least
// 1, so a list at the area's left edge still leaves a valid rectangle.
QRect TfrmMain::freeViewArea() const {
  const QRect area = childArea->geometry();
  const int right = SpriteListBox->geometry().left() - kViewGap - area.left();
  return QRect(0, 0, std::max(1, right), area.height());
}

bool TfrmMain::viewFollows(const TChildWindow* view) const {
  if (!view) return false;
  const auto found = FPlaceOf.find(view->frame());
  return found != FPlaceOf.end() && found->second->follows;
}

void TfrmMain::placeView(TChildWindow* view, TViewPlace& place, const QRect& opening) {
  QWidget* const frame = view->frame();
  frame->installEventFilter(this);
  FPlaceOf[frame] = &place;
  // The frame is forgotten when it is destroyed, so FPlaceOf never holds a dead frame.
  connect(frame, &QObject::destroyed, this, [this, frame] { FPlaceOf.erase(frame); });
  // A view the user has not moved or sized follows the window; one the user has comes back
  // where it was left.
  place.follows = place.mayFollow && !place.remembered.isValid();
  if (place.follows) {
    layoutViews();
    return;
  }
  const bool resizable = frame->minimumSize() != frame->maximumSize();
  QRect chosen = place.remembered.isValid() ? place.remembered : opening;
  // A fixed-size view keeps its own size; only its position comes from the remembered or opening
  // rectangle.
  if (!resizable) chosen.setSize(frame->size());
  chosen = keptInside(chosen, freeViewArea(), style()->pixelMetric(QStyle::PM_TitleBarHeight),
                      resizable);
  // Set while the geometry changes so eventFilter does not take this move for one by the user; the
  // rollback restores it at scope end.
  const QScopedValueRollback placing(FPlacingViews, true);
  frame->setGeometry(chosen);
  // Stored even on the first placement, so the view comes back to this spot when it is opened
  // again.
  place.remembered = chosen;
}

void TfrmMain::layoutViews() {
  const bool sheetFollows = viewFollows(spriteSheetDialog);
  const bool objectsFollows = viewFollows(objectsDialog);
  const bool previewFollows = viewFollows(previewDialog);
  // The sheet and the objects window share one room: the sheet's.
  const bool roomFollows = sheetFollows || objectsFollows;
  // Nothing follows: the user has placed every open view.
  if (!roomFollows && !previewFollows) return;
  const QRect free = freeViewArea();
  TViewPlaces places;
  if (roomFollows && previewFollows) {
    // Beside the preview the sheet wants room for two columns at least, the objects window for
    // its grid and picture.
    int width = 0;
    if (sheetFollows) {
      QWidget* const frame = spriteSheetDialog->frame();
      const int decoration = frame->width() - spriteSheetDialog->width();
      // The width of two sheet columns, plus the frame's border and title width added around the
      // sheet.
      width = spriteSheetDialog->sizeFor(2, 1).width() + decoration;
    }
    if (objectsFollows) width = std::max(width, kMinObjectsWidth);
    places = viewPlaces(free, FPreviewSize, width);
  } else if (roomFollows) {
    // Beside a preview the user placed at the right, else the whole area.
    places.sheet =
        sheetPlace(free, previewDialog ? std::optional<QRect>(previewDialog->frame()->geometry())
                                       : std::nullopt);
  } else {
    places.preview = previewPlace(free, FPreviewSize);
  }
  // By default one following view gets the whole sheet room; the room is split only when both the
  // sheet and the objects window follow.
  TRoomShare room{places.sheet, places.sheet};
  if (sheetFollows && objectsFollows) room = shareRoom(places.sheet);
  const QScopedValueRollback placing(FPlacingViews, true);
  if (sheetFollows) spriteSheetDialog->frame()->setGeometry(room.sheet);
  if (objectsFollows) objectsDialog->frame()->setGeometry(room.objects);
  if (previewFollows) previewDialog->frame()->setGeometry(places.preview);
}

void TfrmMain::keepChildrenInside() {
  const QRect free = freeViewArea();
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const QScopedValueRollback placing(FPlacingViews, true);
  for (QMdiSubWindow* sub : childArea->subWindowList()) {
    const auto found = FPlaceOf.find(sub);
    const TViewPlace* const place = found != FPlaceOf.end() ? found->second : nullptr;
    // Following views were placed by layoutViews; only the others are pushed back inside.
    if (place && place->follows) continue;
    // A view the user put somewhere goes back there once the window has room for it again.
    const QRect wanted = place && place->remembered.isValid() ? place->remembered : sub->geometry();
    const bool resizable = sub->minimumSize() != sub->maximumSize();
    const QRect kept = keptInside(wanted, free, title, resizable);
    // Geometry is set only when it changes, which avoids needless move events.
    if (kept != sub->geometry()) sub->setGeometry(kept);
  }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Only moves, resizes and hides affect the views' places; every other event goes straight on.
  if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Hide) {
    return QMainWindow::eventFilter(watched, event);
  }
  // The layout moves the area and the list one after the other; whichever comes last sees both
  // in their new places.
  if ((watched == childArea || watched == SpriteListBox) && SpriteListBox) {
    if (type != QEvent::Hide) {
      layoutViews();
      keepChildrenInside();
    }
  } else if (const auto found = FPlaceOf.find(watched); found != FPlaceOf.end()) {
    TViewPlace& place = *found->second;
    if (type == QEvent::Hide) {
      // A view closing leaves its room to the other.
      layoutViews();
    } else if (!FPlacingViews) {
      // Moved or sized by the user: it stays where it was put from now on.
      place.follows = false;
      // From here on the view neither follows nor is moved by layoutViews; keepChildrenInside
      // returns it to this spot.
      place.remembered = static_cast<QWidget*>(watched)->geometry();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  bool closing = false;
  // An exception from closeEditor leaves closing false, so the window stays open.
  guarded([&] { closing = FCore.closeEditor(); });
  if (closing) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  // Asset IDs dragged from the assets window are always taken as a copy.
  if (event->mimeData()->hasFormat(QString::fromLatin1(kAssetIdsMimeType))) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void TfrmMain::dropEvent(QDropEvent* event) {
  if (event->mimeData()->hasFormat(QString::fromLatin1(kAssetIdsMimeType))) {
    const std::vector<std::int64_t> ids = assetIdsFrom(*event->mimeData());
    // The IDs are read and the drop accepted before adding, so a failure while adding is reported
    // but the drop itself still counts as accepted.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    guarded([&] { dropAssetIds(ids); });
    return;
  }
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Only local files are passed on; other URLs are dropped silently.
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  event->acceptProposedAction();
  if (files.isEmpty()) return;
  guarded([&] { dropFiles(files); });
}

void TfrmMain::dropFiles(const QStringList& files) { FBulk->dropFiles(files); }

void TfrmMain::dropAssetIds(const std::vector<std::int64_t>& ids) {
  // Only the open assets window's sprites can be added; a drag from a source since replaced
  // names IDs of another catalog, but the window's store is what the user sees.
  if (!assetsDialog || !assetsDialog->store()) return;
  FAssets->addSprites(*assetsDialog->store(), ids);
}

void TfrmMain::OpenAssets1Click() { FAssets->OpenAssets1Click(); }
void TfrmMain::ExportAssets1Click() { FAssets->ExportAssets1Click(); }

// The assets window is made and placed once; each later call only gives it a new store and brings
// it forward.
void TfrmMain::showAssets(std::unique_ptr<assets::TAssetStore> store) {
  if (!assetsDialog) {
    assetsDialog = new TfrmAssets(*this, *FAssets);
    showChildWindow(assetsDialog, QPoint(0, 0));
    const std::optional<QRect> preview =
        previewDialog ? std::optional<QRect>(previewDialog->frame()->geometry()) : std::nullopt;
    placeView(assetsDialog, FAssetsPlace, sheetPlace(freeViewArea(), preview));
  }
  assetsDialog->setSource(std::move(store));
  assetsDialog->bringToFront();
}
void TfrmMain::CopyImage1Click() { FBulk->CopyImage1Click(); }
void TfrmMain::Paste1Click() { FBulk->Paste1Click(); }
void TfrmMain::SelectAll1Click() { FBulk->SelectAll1Click(); }
void TfrmMain::SelectNone1Click() { FBulk->SelectNone1Click(); }
void TfrmMain::InvertSelection1Click() { FBulk->InvertSelection1Click(); }
void TfrmMain::SelectDuplicates1Click() { FBulk->SelectDuplicates1Click(); }
void TfrmMain::SelectEmpty1Click() { FBulk->SelectEmpty1Click(); }
void TfrmMain::ImportSheet1Click() { FBulk->ImportSheet1Click(); }
void TfrmMain::ExportSheet1Click() { FBulk->ExportSheet1Click(); }

void TfrmMain::Add2Click() { FCommands->Add2Click(); }
void TfrmMain::Add1Click() { FCommands->Add1Click(); }
void TfrmMain::Replace1Click() { FCommands->Replace1Click(); }
void TfrmMain::Substituir1Click() { FCommands->Substituir1Click(); }
void TfrmMain::Export1Click() { FCommands->Export1Click(); }
void TfrmMain::Exportar1Click() { FCommands->Exportar1Click(); }
void TfrmMain::Clone1Click() { FCommands->Clone1Click(); }
void TfrmMain::Clone2Click() { FCommands->Clone2Click(); }
void TfrmMain::Clear1Click() { FCommands->Clear1Click(); }
void TfrmMain::Clear2Click() { FCommands->Clear2Click(); }

void TfrmMain::offerRecovery() {
  // The offer runs with the history, the journal and the status line it needs to restore and
  // report work.
  TRecoveryOffer(FHost, FCore, *FHistory, *FJournal, *FStatusLine).run();
}

}  // namespace tess
