// The sprite sheet and the preview fill the room left of the list and follow the main window as
// it is maximised, restored and resized, until the user moves or sizes one by hand; neither
// covers the other, and one click on a view's close button closes it. The program runs on two
// offscreen screens of the sizes users have, 1600x1000 and 1024x768, side by side.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

#include "UiTestSupport.h"
#include "ui/windows/TfrmPreview.h"
#include "ui/windows/TfrmSpriteSheet.h"
#include "ui/windows/ViewPlacement.h"

using tess::TChildWindow;
using tess::testing::EditorFixture;

namespace {

// The screens, in the offscreen platform's configuration.
const char* const kScreens = R"({"screens": [)"
                             R"({"name": "wide", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                             R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
                             R"({"name": "small", "x": 1600, "y": 0, "width": 1024, "height": 768,)"
                             R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

QScreen* screenNamed(const QString& name) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == name) return screen;
  }
  return nullptr;
}

// The editor on `screen`, with a file open and both views open through the View menu.
void openViewsOn(EditorFixture& f, QScreen& screen) {
  f.main->move(screen.geometry().topLeft() + QPoint(40, 30));
  f.main->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
  QVERIFY(f.openTestFile(300));
  f.main->SpriteSheet1->trigger();
  f.main->Preview1->trigger();
  QVERIFY(f.main->spriteSheetDialog && f.main->previewDialog);
}

QRect frameOf(TChildWindow* view) { return view->frame()->geometry(); }

// The sheet fills the free area but for the preview's column at its right, both as high as the
// area, with the gap between them.
void expectViewsFillTheRoom(const EditorFixture& f) {
  const QRect free = f.main->freeViewArea();
  const QRect sheet = frameOf(f.main->spriteSheetDialog);
  const QRect preview = frameOf(f.main->previewDialog);
  QVERIFY(!sheet.intersects(preview));
  QCOMPARE(sheet.topLeft(), free.topLeft());
  QCOMPARE(sheet.height(), free.height());
  QCOMPARE(preview.topRight(), free.topRight());
  QCOMPARE(preview.height(), free.height());
  QCOMPARE(sheet.right() + 1 + tess::kViewGap, preview.left());
}

// Where a frame's close button lies, as the frame itself finds it.
QPoint closeButtonOf(QMdiSubWindow& frame) {
  QStyleOptionTitleBar option;
  option.initFrom(&frame);
  option.subControls = QStyle::SC_All;
  option.titleBarFlags = frame.windowFlags();
  option.titleBarState = frame.windowState();
  option.text = frame.windowTitle();
  option.icon = frame.windowIcon();
  const int border = 4;
  const int height = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &frame);
  option.rect = QRect(border, border, frame.width() - 2 * border, height - border);
  return frame.style()
      ->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, &frame)
      .center();
}

QPoint titleBarMiddle(const QMdiSubWindow& frame) {
  return QPoint(frame.width() / 2,
                frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &frame) / 2);
}

void sendMouse(QWidget& widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, buttons, {});
  QApplication::sendEvent(&widget, &event);
}

}  // namespace

class ViewLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(screenNamed("wide") && screenNamed("small"), "the offscreen screens are missing");
  }

  void viewsFollowTheWindowMaximisedRestoredAndResized_data() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("1600x1000") << "wide";
    QTest::newRow("1024x768") << "small";
  }
  void viewsFollowTheWindowMaximisedRestoredAndResized() {
    QFETCH(QString, screen);
    EditorFixture::Options options;
    options.show = false;
    EditorFixture f(options);
    QScreen& on = *screenNamed(screen);
    openViewsOn(f, on);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(f.main->screen(), &on);
    QWidget* const client = f.main->centralWidget();
    QCOMPARE(client->size(), QSize(662, 487));
    expectViewsFillTheRoom(f);
    if (QTest::currentTestFailed()) return;
    const QRect sheetRestored = frameOf(f.main->spriteSheetDialog);
    const QRect previewRestored = frameOf(f.main->previewDialog);

    f.main->showMaximized();
    QTRY_VERIFY(client->width() > 662 && client->height() > 487);
    QVERIFY(on.availableGeometry().contains(f.main->geometry()));
    QVERIFY(f.main->width() >= on.availableGeometry().width() - 8);
    expectViewsFillTheRoom(f);
    if (QTest::currentTestFailed()) return;
    QVERIFY(frameOf(f.main->spriteSheetDialog).width() > sheetRestored.width() + 300);
    QCOMPARE(frameOf(f.main->previewDialog).width(), previewRestored.width());
    // Nothing of the free area is left over.
    const QRect free = f.main->freeViewArea();
    QCOMPARE(frameOf(f.main->spriteSheetDialog).width() + tess::kViewGap +
                 frameOf(f.main->previewDialog).width(),
             free.width());

    f.main->showNormal();
    QTRY_COMPARE(client->size(), QSize(662, 487));
    QCOMPARE(frameOf(f.main->spriteSheetDialog), sheetRestored);
    QCOMPARE(frameOf(f.main->previewDialog), previewRestored);

    // Sized by the user, a little larger than it opened.
    f.main->resize(f.main->width() + 150, f.main->height() + 90);
    QTRY_COMPARE(client->size(), QSize(662 + 150, 487 + 90));
    expectViewsFillTheRoom(f);
  }

  // Once the user drags a view by its title bar it stays where it was put, inside the free
  // area; the other still follows the window, beside it.
  void aViewMovedByHandStaysWhereItWasPut() {
    EditorFixture::Options options;
    options.show = false;
    EditorFixture f(options);
    openViewsOn(f, *screenNamed("wide"));
    if (QTest::currentTestFailed()) return;
    f.main->showMaximized();
    QTRY_VERIFY(f.main->centralWidget()->width() > 1000);
    expectViewsFillTheRoom(f);
    if (QTest::currentTestFailed()) return;

    auto& frame = static_cast<QMdiSubWindow&>(*f.main->previewDialog->frame());
    const QRect before = frame.geometry();
    const QPoint grip = titleBarMiddle(frame);
    sendMouse(frame, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    sendMouse(frame, QEvent::MouseMove, grip + QPoint(-200, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(frame, QEvent::MouseButtonRelease, grip + QPoint(-200, 0), Qt::LeftButton,
              Qt::NoButton);
    const QRect put = frame.geometry();
    QCOMPARE(put.topLeft(), before.topLeft() + QPoint(-200, 0));

    // In the restored window it is kept reachable, left of the list and inside.
    f.main->showNormal();
    QTRY_COMPARE(f.main->centralWidget()->size(), QSize(662, 487));
    QVERIFY(f.main->freeViewArea().contains(frame.geometry().topRight()));
    f.main->showMaximized();
    QTRY_VERIFY(f.main->centralWidget()->width() > 1000);
    // Where it was put, and the sheet beside it.
    QCOMPARE(frame.geometry(), put);
    const QRect sheet = frameOf(f.main->spriteSheetDialog);
    QCOMPARE(sheet.topLeft(), f.main->freeViewArea().topLeft());
    QCOMPARE(sheet.right() + 1 + tess::kViewGap, put.left());
  }

  // One click on the close button closes a view, also when the pointer last moved over another
  // part of its title bar and no move came before the click.
  void oneClickOnACloseButtonClosesTheView_data() {
    QTest::addColumn<bool>("sheet");
    QTest::newRow("sprite sheet") << true;
    QTest::newRow("preview") << false;
  }
  void oneClickOnACloseButtonClosesTheView() {
    QFETCH(bool, sheet);
    EditorFixture::Options options;
    options.show = false;
    EditorFixture f(options);
    openViewsOn(f, *screenNamed("wide"));
    if (QTest::currentTestFailed()) return;
    TChildWindow* const view =
        sheet ? static_cast<TChildWindow*>(f.main->spriteSheetDialog) : f.main->previewDialog;
    auto& frame = static_cast<QMdiSubWindow&>(*view->frame());
    sendMouse(frame, QEvent::MouseMove, titleBarMiddle(frame), Qt::NoButton, Qt::NoButton);
    QTest::mouseClick(&frame, Qt::LeftButton, {}, closeButtonOf(frame));
    if (sheet) {
      QVERIFY(!f.main->spriteSheetDialog);
      // The other view takes the room.
      QCOMPARE(frameOf(f.main->previewDialog).height(), f.main->freeViewArea().height());
    } else {
      QVERIFY(!f.main->previewDialog);
      QCOMPARE(frameOf(f.main->spriteSheetDialog), f.main->freeViewArea());
    }
  }
};

int main(int argc, char** argv) {
  // Offscreen, as every GUI test, but on the two screens above. The platform's arguments are
  // separated by colons, so the file is named without a folder (and so without a drive).
  const QString config = QStringLiteral("view_layout_screens.json");
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == QLatin1String("offscreen")) {
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(kScreens) < 0) {
      return 2;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
  }
  int status = 0;
  {
    tess::TApplication app(argc, argv);
    ViewLayoutTest tests;
    status = tess::testing::runUiTests(tests, argc, argv);
  }
  QFile::remove(config);
  return status;
}

#include "test_view_layout.moc"
