// The main window as the user meets it: its layout, menus, shortcut keys, child windows,
// closing and start-up.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "UiTestSupport.h"
#include "ui/EditorStartup.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/TfrmAbout.h"
#include "ui/windows/TfrmFileDialog.h"
#include "ui/windows/TfrmFileProperties.h"
#include "ui/windows/TfrmNewFile.h"

using tess::TMsgIcon;
using tess::testing::EditorFixture;

namespace {

// Tests count shown boxes by exact text, so this must match the editor's wording character for
// character; any command that needs an open file and finds none adds one.
const std::string kNoFile = "No file open!";
// Matched exactly, wording included, to count how often closing asked before ending.
const std::string kCloseQuestion = "Are you sure you want close without saving?";

// Counts the key presses, other than of the modifier keys themselves, that reach a widget.
class KeyCounter : public QObject {
 public:
  // Counting starts when the counter is built, so presses sent earlier are not seen; a counter
  // made on a test's stack watches only for the rest of that test.
  explicit KeyCounter(QWidget* widget) { widget->installEventFilter(this); }
  int presses = 0;

 protected:
  // Always returns false, so every event still reaches the widget and the counter only observes.
  // Modifier presses are skipped because a QTest click with Ctrl also sends the Ctrl press itself:
  // a Ctrl+X that reaches the field then counts 1, and a Ctrl+S taken by a shortcut counts 0.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Control:
      case Qt::Key_Shift:
      case Qt::Key_Alt:
      case Qt::Key_Meta:
        break;
      default:
        ++presses;
    }
    return false;
  }
};

// The next widget after `from` that the Tab key stops at.
QWidget* nextTabStop(QWidget* from) {
  // Walks the circular focus chain past widgets without Tab focus. If none other has it, the walk
  // comes back to `from` and returns it, so the loop always ends.
  QWidget* next = from->nextInFocusChain();
  while (next != from && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  return next;
}

// Deletes the child windows whose deletion is pending.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The sub-window frame that directly holds a child window, or null for a null child or one not
// held in a frame; tests read position and visibility from the frame, not from the child.
QMdiSubWindow* frameOf(QWidget* child) {
  return child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
}

// An object whose event handler fails, to reach the application's general error report.
class Failing : public QObject {
 protected:
  // Throws for every event, including the User event the test sends, so the exception leaves
  // through sendEvent; its what() text is the message text the test expects in the report.
  bool event(QEvent*) override { throw std::runtime_error("handler failed"); }
};

}  // namespace

// Each slot builds its own EditorFixture, so no window, file or recorded message carries over
// between slots. The fixture's host records boxes and termination requests, and tests inspect them
// instead of seeing real dialogs or a real quit.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startsWithTitleAndLayout() {
    EditorFixture f;
    QVERIFY(f.exposed);
    tess::TfrmMain& w = *f.main;
    QCOMPARE(w.windowTitle(), QString("Tessaline"));
    QVERIFY(f.host.messages.empty());
    // 662 by 487 is the whole client area: background and childArea below both fill exactly this
    // rectangle.
    QCOMPARE(w.centralWidget()->size(), QSize(662, 487));
    // Opens at that size and can grow from it (see test_views for the layout as it grows).
    QVERIFY(w.minimumSize() != w.maximumSize());
    QVERIFY(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // The window opens at a fixed place on the screen, not at one chosen by the window system.
    QCOMPARE(w.pos(), QPoint(293, 154));
    QCOMPARE(w.font().pixelSize(), 11);

    // The label and the search field share the origin (479, 8), so the field covers the label; the
    // stacking test shows the label sits lowest. The button starts at 615 = 479 + 130 + 6, and 615
    // + 39 = 654 leaves an 8 px right margin, as the list does: 479 + 175 = 654 and 35 + 444 = 479
    // = 487 - 8.
    QCOMPARE(w.lbl_search->geometry(), QRect(479, 8, 66, 13));
    QCOMPARE(w.lbl_search->text(), QString("Search by ID:"));
    QCOMPARE(w.SpriteListBox->geometry(), QRect(479, 35, 175, 444));
    QCOMPARE(w.SpriteListBox->toolTip(), QString("Right click to show the menu"));
    QCOMPARE(w.SpriteListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(w.SpriteListBox->uniformItemSizes());
    QCOMPARE(w.edt_search->geometry(), QRect(479, 8, 130, 21));
    // The field starts at "0", the ID a search would use untouched.
    QCOMPARE(w.edt_search->text(), QString("0"));
    QCOMPARE(w.btn_search->geometry(), QRect(615, 8, 39, 21));
    QCOMPARE(w.btn_search->text(), QString("Search"));
    QCOMPARE(w.background->geometry(), QRect(0, 0, 662, 487));
    QCOMPARE(w.childArea->geometry(), QRect(0, 0, 662, 487));

    // One blank row, no index entry, itemIndex 0.
    QCOMPARE(w.spriteListModel->rowCount(), 1);
    // With no file open the model still shows one blank row, while the index behind it stays
    // empty.
    QVERIFY(w.SpritesIndex.empty());
    QCOMPARE(w.itemIndex, 0);
    // Each row is 32 px high, the same as the menu picture size checked below.
    QCOMPARE(w.SpriteListBox->sizeHintForRow(0), 32);

    // Tab order: list, search field, button.
    QCOMPARE(nextTabStop(w.SpriteListBox), static_cast<QWidget*>(w.edt_search));
    // Only three tab stops are checked; the button leads back into the chain, not checked here.
    QCOMPARE(nextTabStop(w.edt_search), static_cast<QWidget*>(w.btn_search));
  }

  // Letters, the minus sign and the space are all dropped: "1a2-3 b" keeps 1, 2 and 3 in order, so
  // no negative ID can be typed.
  void searchFieldTakesDigitsOnly() {
    EditorFixture f;
    f.main->edt_search->clear();
    f.main->edt_search->setFocus();
    QTest::keyClicks(f.main->edt_search, "1a2-3 b");
    QCOMPARE(f.main->edt_search->text(), QString("123"));
  }

  // Enter in the search field searches as the button does: the row found, or the same box.
  void enterInTheSearchFieldSearches() {
    EditorFixture f;
    // Rows are zero-based while IDs start at 1, so with 40 sprites ID 33 is row 32.
    QVERIFY(f.openTestFile(40));
    QListView& list = *f.main->SpriteListBox;
    // The window must be active for the Return key to reach the field's handling as a user's
    // would.
    QApplication::setActiveWindow(f.main.get());
    f.main->edt_search->clear();
    f.main->edt_search->setFocus();
    QTest::keyClicks(f.main->edt_search, "33");
    QTest::keyClick(f.main->edt_search, Qt::Key_Return);
    QCOMPARE(list.currentIndex().row(), 32);
    QVERIFY(f.host.messages.empty());
    // 41 is past the 40 sprites: one "Id not found." box, and the current row stays at 32. Keypad
    // Enter searches like Return.
    f.main->edt_search->setText("41");
    QTest::keyClick(f.main->edt_search, Qt::Key_Enter);
    QCOMPARE(f.host.lastText(), std::string("Id not found."));
    QCOMPARE(f.host.messages.size(), std::size_t{1});
    QCOMPARE(list.currentIndex().row(), 32);
  }

  // children() lists siblings from bottom to top of the stacking order, so a smaller index means
  // drawn lower.
  void stackingKeepsControlsAboveChildWindows() {
    EditorFixture f;
    QWidget* client = f.main->centralWidget();
    const QObjectList& order = client->children();
    const auto at = [&](QObject* o) { return order.indexOf(o); };
    QVERIFY(at(f.main->lbl_search) < at(f.main->background));
    QVERIFY(at(f.main->background) < at(f.main->childArea));
    QVERIFY(at(f.main->childArea) < at(f.main->SpriteListBox));
    QVERIFY(at(f.main->SpriteListBox) < at(f.main->edt_search));
    QVERIFY(at(f.main->edt_search) < at(f.main->btn_search));

    // A child window dragged over the list stays below it.
    f.main->About1Click();
    QMdiSubWindow* frame = frameOf(f.main->aboutDialog);
    QVERIFY(frame);
    // At x 440 the frame reaches into the list, which starts at 479, so the hit tests below show
    // the list stays on top.
    frame->move(440, 20);
    const QPoint inList = f.main->SpriteListBox->geometry().topLeft() + QPoint(20, 20);
    QWidget* hit = client->childAt(inList);
    // childAt returns the deepest widget, such as the list's viewport, so a descendant of the list
    // also counts.
    QVERIFY(hit == f.main->SpriteListBox || f.main->SpriteListBox->isAncestorOf(hit));
    const QPoint inEdit = f.main->edt_search->geometry().center();
    QCOMPARE(client->childAt(inEdit), static_cast<QWidget*>(f.main->edt_search));
  }

  void menusHaveCaptionsShortcutsAndPictures() {
    EditorFixture f;
    tess::TfrmMain& w = *f.main;
    struct Item {
      QAction* action;
      const char* caption;
      const char* shortcut;
      bool picture;
    };
    const Item items[] = {
        {w.New1, "New", "Ctrl+N", true},
        {w.Open1, "Open", "Ctrl+O", true},
        {w.Save1, "Save", "Ctrl+S", true},
        {w.Add2, "Add", "Ctrl+A", false},
        {w.Replace1, "Replace", "Ctrl+R", false},
        {w.Export1, "Export", "Ctrl+E", false},
        {w.Clone1, "Clone", "Ctrl+C", false},
        {w.Clear1, "Clear", "Ctrl+D", false},
        {w.Properties1, "Properties", "Ctrl+P", true},
        {w.exit1, "exit", "", false},
        {w.About1, "About", "", false},
        {w.Add1, "Add", "", false},
        {w.Substituir1, "Replace", "", false},
        {w.Exportar1, "Export", "", false},
        {w.Clone2, "Clone", "", false},
        {w.Clear2, "Clear", "", false},
    };
    // An empty shortcut string gives an empty key sequence, so entries with "" must carry no
    // shortcut at all. The picture flag is checked both ways, so an unexpected icon fails too.
    for (const Item& item : items) {
      QVERIFY(item.action);
      QCOMPARE(item.action->text(), QString(item.caption));
      QCOMPARE(item.action->shortcut(), QKeySequence(QString(item.shortcut)));
      QCOMPARE(!item.action->icon().isNull(), item.picture);
    }
    QCOMPARE(w.File1->title(), QString("File"));
    QCOMPARE(w.SelectedItems1->title(), QString("Selected Items"));
    QCOMPARE(w.Help1->title(), QString("Help"));
    // The menu's small icon size is 32, which is why the rows with pictures are at least 32 px
    // high.
    QCOMPARE(w.File1->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, w.File1), 32);
    QVERIFY(w.File1->actionGeometry(w.New1).height() >= 32);
    QVERIFY(w.File1->actionGeometry(w.Properties1).height() >= 32);
    QVERIFY(w.File1->actions().contains(w.SelectedItems1->menuAction()));
    // actions() includes separators, so adding one to the list's menu changes this count.
    QCOMPARE(w.PopupMenu1->actions().size(), 5);
  }

  // Each Ctrl key runs its command once, wherever the focus is, and the focused control does
  // not see it; the same letters without Ctrl go to the control.
  void shortcutKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("messages");  // "No file open!" boxes expected
    QTest::addColumn<int>("reached");   // presses the focused field sees
    // The Ctrl+Shift and Ctrl+Alt rows still expect the Save command, so shortcut matching must
    // not demand the exact modifier set. Ctrl+X has no command and goes on to the field.
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << 1 << 0;
    QTest::newRow("Ctrl+Shift+S") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << 1 << 0;
    QTest::newRow("Ctrl+Alt+S") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::AltModifier) << 1
                                << 0;
    QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier) << 1 << 0;
    QTest::newRow("S") << int(Qt::Key_S) << int(Qt::NoModifier) << 0 << 1;
    QTest::newRow("Shift+S") << int(Qt::Key_S) << int(Qt::ShiftModifier) << 0 << 1;
    QTest::newRow("P") << int(Qt::Key_P) << int(Qt::NoModifier) << 0 << 1;
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier) << 0 << 1;
    QTest::newRow("7") << int(Qt::Key_7) << int(Qt::NoModifier) << 0 << 1;
  }

  void shortcutKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, messages);
    QFETCH(int, reached);
    EditorFixture f;
    // The shortcuts fire only for the active window, so it is activated before the key is sent.
    f.main->activateWindow();
    f.main->edt_search->setFocus();
    KeyCounter counter(f.main->edt_search);
    QTest::keyClick(f.main->edt_search, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.host.count(kNoFile), messages);
    QCOMPARE(counter.presses, reached);
    // Every box expected here comes from the "No file open!" path, so its caption and icon are
    // checked once.
    if (messages > 0) {
      QCOMPARE(f.host.last()->caption, std::string("Error!"));
      QCOMPARE(f.host.last()->icon, TMsgIcon::Error);
    }
  }

  // A target inside a child window is included, so shortcuts must work from child windows too.
  void shortcutReachesCommandsFromEveryWidget() {
    EditorFixture f;
    f.main->New1Click();
    QVERIFY(f.main->newDialog);
    QComboBox* inChild = f.main->newDialog->cmbVersion;
    QWidget* targets[] = {f.main->SpriteListBox, f.main->edt_search, f.main->btn_search,
                          f.main.get(), inChild};
    // The count must rise by exactly one per press; a command run twice, or not at all, from any
    // target fails at that target.
    int expected = 0;
    for (QWidget* target : targets) {
      QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
      QCOMPARE(f.host.count(kNoFile), ++expected);
    }
  }

  // Ctrl+C in a text field is the Clone command, not the field's copy.
  void ctrlCInTextFieldIsNotCopy() {
    EditorFixture f;
    // The clipboard is seeded so that unchanged text proves the field's own copy never ran.
    QApplication::clipboard()->setText("before");
    f.main->edt_search->setText("12345");
    f.main->edt_search->selectAll();
    KeyCounter counter(f.main->edt_search);
    QTest::keyClick(f.main->edt_search, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(counter.presses, 0);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    QCOMPARE(f.host.count(kNoFile), 1);  // the Clone command, once

    // With a file open it clones the selected row.
    QVERIFY(f.openTestFile(3));
    // Row 1 is sprite 2; cloning it takes the 3 rows to 4 in both the model and the core's sprite
    // file.
    f.main->SpriteListBox->selectionModel()->select(f.main->spriteListModel->index(1, 0),
                                                    QItemSelectionModel::Select);
    f.main->edt_search->setFocus();
    QTest::keyClick(f.main->edt_search, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.main->spriteListModel->rowCount(), 4);
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t(4));
    // The same counter covers both presses, so neither reached the field.
    QCOMPARE(counter.presses, 0);
  }

  void menuItemsRunTheirCommandOnce() {
    EditorFixture f;
    f.main->Save1->trigger();
    QCOMPARE(f.host.count(kNoFile), 1);
    f.main->Properties1->trigger();
    QCOMPARE(f.host.count(kNoFile), 2);
    f.main->New1->trigger();
    QVERIFY(f.main->newDialog);
    // Triggering New adds exactly one child window.
    QCOMPARE(f.main->childArea->subWindowList().size(), 1);
  }

  // Unlike the Ctrl shortcuts, Escape both ends the editor once and still reaches the focused
  // field.
  void escapeClosesEditorOnceAndGoesOn() {
    EditorFixture f;
    f.main->edt_search->setFocus();
    KeyCounter counter(f.main->edt_search);
    QTest::keyClick(f.main->edt_search, Qt::Key_Escape);
    QCOMPARE(f.host.terminations, 1);
    QCOMPARE(counter.presses, 1);  // left to the control
    QVERIFY(f.host.messages.empty());
  }

  // An open menu takes its keys itself: Esc closes it, not the editor.
  void keysInAnOpenMenuBelongToTheMenu() {
    EditorFixture f;
    f.main->PopupMenu1->popup(f.main->SpriteListBox->mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(f.main->PopupMenu1));
    // Confirms the popup holds the keyboard before sending keys, so the checks below are not
    // passing only because the keys went nowhere.
    QCOMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(f.main->PopupMenu1));
    QTest::keyClick(f.main->PopupMenu1, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(f.main->PopupMenu1, Qt::Key_Escape);
    // Neither the Ctrl+S nor the Escape sent to the menu reached the window's commands: no box and
    // no termination.
    QCOMPARE(f.host.terminations, 0);
    QVERIFY(f.host.messages.empty());
    QVERIFY(!f.main->PopupMenu1->isVisible());
  }

  void escapeWithUnsavedChangesAsksOnce() {
    EditorFixture f;
    QVERIFY(f.openTestFile(5));
    f.core.setModified();
    // The scripted "No" to closing without saving does not discard the work: it runs Save, which
    // opens the save window.
    f.host.answers = {false};
    QTest::keyClick(f.main->SpriteListBox, Qt::Key_Escape);
    QCOMPARE(f.host.count(kCloseQuestion), 1);
    QCOMPARE(f.host.terminations, 0);
    QVERIFY(f.main->dialog);  // the Save command showed the save window
  }

  // The second Ctrl+N leaves one window. flushDeletes is needed because a closed frame waits for
  // deferred deletion and is still counted by subWindowList until it goes.
  void ctrlNAndCtrlOShowOneWindowEach() {
    EditorFixture f;
    QTest::keyClick(f.main->SpriteListBox, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(f.main->newDialog);
    // The new-file window opens at (100, 100); the open/save window below opens at (20, 20).
    QCOMPARE(frameOf(f.main->newDialog)->pos(), QPoint(100, 100));
    QTest::keyClick(f.main->SpriteListBox, Qt::Key_N, Qt::ControlModifier);
    flushDeletes();
    QCOMPARE(f.main->childArea->subWindowList().size(), 1);

    // Open closes the new-file window and shows the open/save window at (20, 20).
    QTest::keyClick(f.main->SpriteListBox, Qt::Key_O, Qt::ControlModifier);
    flushDeletes();
    QVERIFY(!f.main->newDialog);
    QVERIFY(f.main->dialog);
    QCOMPARE(frameOf(f.main->dialog)->pos(), QPoint(20, 20));
    QCOMPARE(f.main->childArea->subWindowList().size(), 1);

    // New closes the open/save window.
    f.main->New1Click();
    flushDeletes();
    QVERIFY(!f.main->dialog);
    QVERIFY(f.main->newDialog);
    QCOMPARE(f.main->childArea->subWindowList().size(), 1);
  }

  void saveWithFileShowsSaveWindow() {
    EditorFixture f;
    QVERIFY(f.openTestFile(3));
    f.main->Save1Click();
    QVERIFY(f.host.messages.empty());
    QVERIFY(f.main->dialog);
    QCOMPARE(frameOf(f.main->dialog)->pos(), QPoint(20, 20));
    QVERIFY(frameOf(f.main->dialog)->isVisible());
  }

  void propertiesCentredAndRefreshed() {
    EditorFixture f;
    QVERIFY(f.openTestFile(3));
    f.main->Properties1Click();
    QVERIFY(f.main->propertiesDialog);
    QMdiSubWindow* frame = frameOf(f.main->propertiesDialog);
    QVERIFY(frame);
    const QPoint centre = frame->geometry().center();
    // 662 / 2 = 331 and 487 / 2 = 243 in integer division; the 1 px slack covers a frame size that
    // halves unevenly.
    QVERIFY(qAbs(centre.x() - 662 / 2) <= 1);
    QVERIFY(qAbs(centre.y() - 487 / 2) <= 1);
    QPointer<tess::TfrmFileProperties> first = f.main->propertiesDialog;
    f.main->Properties1Click();
    // A second click keeps the same window and refreshes it rather than making another.
    QCOMPARE(f.main->propertiesDialog, first);
  }

  void aboutTwiceIsTheSameWindow() {
    EditorFixture f;
    f.main->About1Click();
    QPointer<tess::TfrmAbout> first = f.main->aboutDialog;
    QVERIFY(first);
    QVERIFY(frameOf(first)->isVisible());
    f.main->About1Click();
    QCOMPARE(f.main->aboutDialog, first);
    QCOMPARE(f.main->childArea->subWindowList().size(), 1);
  }

  void childWindowClosesWithItsFrame() {
    EditorFixture f;
    f.main->About1Click();
    QPointer<QMdiSubWindow> frame = frameOf(f.main->aboutDialog);
    // closeWindow reports true. After the deferred delete both the frame and the window's own
    // pointer read null, which is what lets the next About build a fresh window.
    QVERIFY(f.main->aboutDialog->closeWindow());
    flushDeletes();
    QVERIFY(!f.main->aboutDialog);
    QVERIFY(!frame);
    // The next About makes a fresh window.
    f.main->About1Click();
    QVERIFY(f.main->aboutDialog);
  }

  void closeWithoutChangesEnds() {
    EditorFixture f;
    // With nothing unsaved, close is accepted at once: one termination and no question.
    QVERIFY(f.main->close());
    QCOMPARE(f.host.terminations, 1);
    QVERIFY(f.host.messages.empty());
  }

  void closeWithChangesAnsweredNo() {
    EditorFixture f;
    QVERIFY(f.openTestFile(4));
    f.core.setModified();
    f.host.answers = {false};
    // Answering No refuses the close, keeps the window shown and runs the Save command instead.
    QVERIFY(!f.main->close());
    QVERIFY(f.main->isVisible());
    QCOMPARE(f.host.terminations, 0);
    QCOMPARE(f.host.messages.size(), std::size_t(1));
    const tess::testing::ShownMessage& question = f.host.messages.front();
    QCOMPARE(question.text, kCloseQuestion);
    QCOMPARE(question.caption, std::string("Files"));
    QCOMPARE(question.icon, TMsgIcon::Warning);
    QVERIFY(question.question);
    QVERIFY(f.main->dialog);  // Save1Click ran
  }

  void closeWithChangesAnsweredNoWithoutFile() {
    EditorFixture f;
    // Marking changes without a file makes the No answer's Save find no file, which gives one "No
    // file open!" box; close is still refused.
    f.core.unsavedChanges = true;
    f.host.answers = {false};
    QVERIFY(!f.main->close());
    QCOMPARE(f.host.count(kNoFile), 1);
    QCOMPARE(f.host.terminations, 0);
  }

  void closeWithChangesAnsweredYes() {
    EditorFixture f;
    QVERIFY(f.openTestFile(4));
    f.core.setModified();
    f.host.answers = {true};
    // Yes ends the editor without running Save, so no save window appears.
    QVERIFY(f.main->close());
    QCOMPARE(f.host.count(kCloseQuestion), 1);
    QCOMPARE(f.host.terminations, 1);
    QVERIFY(!f.main->dialog);
  }

  void exitMenuGoesThroughCloseEditor() {
    EditorFixture f;
    f.core.unsavedChanges = true;
    f.host.answers = {false};
    f.main->exit1->trigger();
    QCOMPARE(f.host.count(kCloseQuestion), 1);
    QCOMPARE(f.host.terminations, 0);
    // The scripted answers are used up in order, so a new list is set before the second attempt.
    f.host.answers = {true};
    f.main->Exit1Click();
    QCOMPARE(f.host.terminations, 1);
  }

  void startupWithoutConfigEnds() {
    EditorFixture::Options options;
    // No config.ini is written, so loading the version catalog fails during start-up; the window
    // is not shown.
    options.writeConfig = false;
    options.show = false;
    EditorFixture f(options);
    QCOMPARE(f.host.messages.size(), std::size_t(1));
    QCOMPARE(f.host.messages[0].text,
             std::string("Error on loading versions, correct your config.ini please."));
    QCOMPARE(f.host.messages[0].caption, std::string("Error!"));
    QCOMPARE(f.host.messages[0].icon, TMsgIcon::Error);
    // The box's details carry the core's catalog error text, which must not be empty.
    QCOMPARE(f.host.messages[0].details, f.core.catalogError());
    QVERIFY(!f.host.messages[0].details.empty());
    QVERIFY(f.host.terminationRequested());
    QCOMPARE(f.host.terminations, 1);
  }

  void runEditorWithoutConfigFailsWithoutWindow() {
    QTemporaryDir empty;
    tess::testing::TestHost host;
    tess::testing::ScriptedChooser chooser;
    bool shown = false;
    // Runs when each box is shown and records whether a main window was visible at that moment, so
    // it proves the error comes before the window ever appears.
    host.onMessage = [&](const tess::testing::ShownMessage&) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<tess::TfrmMain*>(w) && w->isVisible()) shown = true;
      }
    };
    const int status = tess::runEditor(host, chooser, empty.path());
    // The failure code differs from 0, so a script can tell failed start-up from a normal end.
    QCOMPARE(status, tess::QtHost::startupFailureExitCode);
    QVERIFY(status != 0);
    QCOMPARE(host.count("Error on loading versions, correct your config.ini please."), 1);
    QVERIFY(!shown);
  }

  void runEditorShowsTheWindowAndEndsWithZero() {
    QTemporaryDir dir;
    tess::testing::writeConfigIni(dir.path(), tess::testing::defaultTestVersions());
    tess::testing::TestHost host;
    tess::testing::ScriptedChooser chooser;
    QString title;
    bool visible = false;
    // Queued before runEditor, so it fires once the editor's event loop runs: it reads the
    // window's state there, then exits the loop with 0, which runEditor returns.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<tess::TfrmMain*>(w)) {
          title = main->windowTitle();
          visible = main->isVisible();
        }
      }
      QCoreApplication::exit(0);
    });
    QCOMPARE(tess::runEditor(host, chooser, dir.path()), 0);
    QCOMPARE(title, QString("Tessaline"));
    QVERIFY(visible);
    QVERIFY(host.messages.empty());
  }

  void uncaughtErrorReachesGeneralReport() {
    EditorFixture f;
    Failing failing;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&failing, &event);
    QCOMPARE(f.host.messages.size(), std::size_t(1));
    QCOMPARE(f.host.messages[0].text, std::string("handler failed"));
    QCOMPARE(f.host.messages[0].caption, std::string("Error!"));
    QCOMPARE(f.host.messages[0].icon, TMsgIcon::Error);
  }

  void pendingEventsRunAfterTheTimeSlice() {
    tess::testing::TestHost host;
    std::int64_t now = 1000;
    // Time is read only through this lambda, so the test sets how many milliseconds pass instead
    // of waiting.
    host.setClockForTests([&now] { return now; });
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    now += 20;  // longer than the slice, so the next call must process
    host.processPendingEvents();
    QVERIFY(ran);
  }

  // The writer calls for every run pair: within a slice the calls must not reach the event loop,
  // and the first call after it must.
  void pendingEventsWaitForTheNextSlice() {
    tess::testing::TestHost host;
    std::int64_t now = 1000;
    host.setClockForTests([&now] { return now; });
    now += 20;
    host.processPendingEvents();  // starts a new slice
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // The timer was queued after the slice began, so no call within the slice may run it.
    for (int call = 0; call < 1000; ++call) {
      host.processPendingEvents();
      if (call % 100 == 0) now += 1;  // ten milliseconds in all: still within the slice
    }
    QVERIFY(!ran);
    now += 20;
    host.processPendingEvents();
    QVERIFY(ran);
  }

  // A caller that asks millions of times a second makes the host look at the clock less often,
  // but never so rarely that a slower caller afterwards waits more than a few hundred calls.
  void pendingEventsAfterAFastCallerStillCome() {
    tess::testing::TestHost host;
    std::int64_t now = 1000;
    host.setClockForTests([&now] { return now; });
    // Forty milliseconds of a caller that asks a hundred thousand times a millisecond.
    for (int call = 0; call < 4'000'000; ++call) {
      host.processPendingEvents();
      // Four million calls advance the clock 40 times, once every 100,000 calls.
      if (call % 100'000 == 0) now += 1;
    }
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    now += 20;
    int calls = 0;
    // The 10,000 cap keeps a host that never processes from hanging the test.
    while (!ran && calls < 10000) {
      host.processPendingEvents();
      ++calls;
    }
    QVERIFY(ran);
    // At most 256 calls before the timer runs, even after the fast caller stretched the gap
    // between clock reads.
    QVERIFY2(calls <= 256, qPrintable(QString::number(calls)));
    // A count of 1 would mean the clock was read on every call, with no spacing at all.
    QVERIFY2(calls > 1, "the fast caller should have spaced the looks at the clock");
  }

  void titleFollowsTheCore() {
    EditorFixture f;
    QVERIFY(f.openTestFile(2));
    f.core.setModified();
    // The title shows the version in parentheses, "Not saved!" once changes are made, and the full
    // path of the open file.
    const QString expected = QString("Tessaline (7.6) - Not saved! - file: ") + f.path("test.spr");
    QCOMPARE(f.main->windowTitle(), expected);
  }
};

TESS_UI_TEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
