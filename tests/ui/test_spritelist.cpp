// The sprite list of the main window: its rows, their painting, the right-click tracking, the
// search and what happens to the rows when the sprite file lets its sprites go.

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>
#include <vector>

#include "UiTestSupport.h"
#include "bitmap/TBitmap32.h"
#include "ui/views/SpriteDelegate.h"
#include "ui/views/SpriteListModel.h"

using tess::TMsgIcon;
using tess::testing::EditorFixture;

namespace {

// Centre of a row's visual rectangle in viewport coordinates: a point that hits that row when
// passed to QTest mouse events.
QPoint rowPoint(const QListView& list, int row) {
  return list.visualRect(list.model()->index(row, 0)).center();
}

// Builds one selection from the rows and applies it with ClearAndSelect, replacing any earlier
// selection in one step; the current index is left alone.
void selectRows(QListView& list, std::initializer_list<int> rows) {
  QItemSelection selection;
  for (int row : rows) {
    const QModelIndex index = list.model()->index(row, 0);
    selection.select(index, index);
  }
  list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// getSelectedItems returns rows in ascending order whatever order they were clicked in, as
// selectedItemsAscending shows.
std::vector<int> selectedRows(const tess::TfrmMain& w) { return w.getSelectedItems(); }

// Compares red, green and blue, each within tolerance, and ignores alpha; the default of 2 absorbs
// rounding in the blended overlays.
bool near(QRgb pixel, int red, int green, int blue, int tolerance = 2) {
  return qAbs(qRed(pixel) - red) <= tolerance && qAbs(qGreen(pixel) - green) <= tolerance &&
         qAbs(qBlue(pixel) - blue) <= tolerance;
}

// Exact white, with tolerance 0.
bool isWhite(QRgb pixel) { return near(pixel, 255, 255, 255, 0); }

// Dark pixels (text) inside `area`.
int darkPixels(const QImage& image, const QRect& area) {
  int n = 0;
  // QRect's bottom and right are inclusive, so the loops cover the whole area.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) ++n;
    }
  }
  return n;
}

// One row painted by the list's delegate into an image of `format` pre-filled with `ground`.
struct RowPainting {
  QImage image;
};

// Width of a painted row in pixels. Rows are 32 high, matching the 32 x 32 sprite picture at their
// left.
constexpr int kRowWidth = 175;

// Paints a single row through TSpriteDelegate into an image filled with ground, so any pixel the
// delegate leaves alone keeps the ground colour. With no sprite nothing is indexed and model row 0
// is painted, which is the blank row paintBlankRow checks.
QImage paintRow(tess::TSprite* sprite, bool selected, QImage::Format format,
                QColor ground = Qt::white) {
  std::vector<tess::TSprite*> index;
  if (sprite) index.push_back(sprite);
  tess::TSpriteListModel model(index);
  if (sprite) {
    model.clearRows();
    model.appendRow(sprite);
  }
  QImage image(kRowWidth, 32, format);
  image.fill(ground);
  QListView view;  // the surface's font and palette come from a list
  view.setFont(tess::TfrmMain::windowFont());
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  option.rect = QRect(0, 0, kRowWidth, 32);
  // Enabled and active; adding State_Selected is what makes the delegate draw the selection
  // overlay.
  option.state = QStyle::State_Enabled | QStyle::State_Active;
  if (selected) option.state |= QStyle::State_Selected;
  option.widget = &view;
  tess::TSpriteDelegate delegate;
  QPainter painter(&image);
  delegate.paint(&painter, option, model.index(0, 0));
  painter.end();
  // Results come back as RGB32, so the checks read pixels the same way whichever format was
  // painted on.
  return image.convertToFormat(QImage::Format_RGB32);
}

// A sprite of transparent white pixels with a transparent black pixel at (5, 5) and an opaque
// red one at (10, 10), as files and imports give them.
std::unique_ptr<tess::TSprite> transparentSprite(int id) {
  auto sprite = tess::testing::makeFilledSprite(id, tess::clTransparentWhite32);
  tess::TColor32* bits = sprite->editImage()->FBits();
  // Pixels are addressed as x + y * 32 in the 32-pixel-wide bitmap; 0x00000000 is black with zero
  // alpha.
  bits[5 + 5 * 32] = 0x00000000u;
  bits[10 + 10 * 32] = tess::PackColor32(255, 0, 0, 255);
  return sprite;
}

}  // namespace

class SpriteListTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row points at the file's sprite at the same position, and IDs start at 1, so row n shows
  // ID n + 1. An index past the last row yields no sprite.
  void loadSpritesBuildsOneRowPerSprite() {
    EditorFixture f;
    QVERIFY(f.openTestFile(1000));
    tess::TfrmMain& w = *f.main;
    QCOMPARE(w.spriteListModel->rowCount(), 1000);
    QCOMPARE(w.SpritesIndex.size(), std::size_t(1000));
    for (int row = 0; row < 1000; ++row) {
      QCOMPARE(w.SpritesIndex[row], f.core.spriteFile.Sprites[row].get());
      QCOMPARE(w.SpritesIndex[row]->ID(), row + 1);
    }
    QCOMPARE(w.spriteListModel->data(w.spriteListModel->index(0, 0)).toString(), QString("      "));
    // The views get each row's sprite by its role.
    for (const int row : {0, 1, 999}) {
      QCOMPARE(tess::spriteOf(w.spriteListModel->index(row, 0)),
               f.core.spriteFile.Sprites[row].get());
    }
    QCOMPARE(tess::spriteOf(w.spriteListModel->index(1000, 0)), nullptr);
    // Loading again replaces the rows.
    QVERIFY(f.openTestFile(7, 0, "other.spr"));
    QCOMPARE(w.spriteListModel->rowCount(), 7);
    QCOMPARE(w.SpritesIndex.size(), std::size_t(7));
  }

  // With no file open the list still has one row, and that row carries no sprite.
  void theBlankFirstRowServesNoSprite() {
    EditorFixture f;
    QCOMPARE(f.main->spriteListModel->rowCount(), 1);
    QCOMPARE(tess::spriteOf(f.main->spriteListModel->index(0, 0)), nullptr);
  }

  void newFileEmptiesTheList() {
    EditorFixture f;
    QVERIFY(f.openTestFile(5));
    f.newFile();
    QCOMPARE(f.main->spriteListModel->rowCount(), 0);
    QVERIFY(f.main->SpritesIndex.empty());
  }

  // appendRow adds a row and its index entry together. The sprite stays owned by the file's
  // Sprites vector, and the index keeps the raw pointer.
  void appendRowAddsRowAndEntry() {
    EditorFixture f;
    QVERIFY(f.openTestFile(3));
    auto sprite = tess::testing::makeFilledSprite(4, tess::testing::testSpriteColour(4));
    tess::TSprite* raw = sprite.get();
    f.core.spriteFile.Sprites.push_back(std::move(sprite));
    f.main->spriteListModel->appendRow(raw);
    QCOMPARE(f.main->spriteListModel->rowCount(), 4);
    QCOMPARE(f.main->SpritesIndex.size(), std::size_t(4));
    QCOMPARE(f.main->SpritesIndex[3], raw);
    QCOMPARE(f.main->spriteListModel->data(f.main->spriteListModel->index(3, 0)).toString(),
             QString("   "));
  }

  // Clearing the sprite file drops every row and index entry at once, while itemIndex keeps its
  // value 3 even though that row is gone. The places of rows 0 and 3 must then paint white.
  void releaseDropsTheRows() {
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    f.main->itemIndex = 3;
    f.core.spriteFile.clear();
    QCOMPARE(f.main->spriteListModel->rowCount(), 0);
    QVERIFY(f.main->SpritesIndex.empty());
    QCOMPARE(f.main->itemIndex, 3);
    // Paints without touching freed sprites: nothing but the empty list shows.
    QListView& list = *f.main->SpriteListBox;
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = list.viewport()->devicePixelRatioF();
    for (int row : {0, 3})
      QVERIFY(isWhite(shot.pixel(int(5 * scale), int((row * 32 + 5) * scale))));
  }

  // A failed open keeps the rows of the file that was open, each still showing its sprite.
  void failedOpenKeepsTheRows() {
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    const std::vector<tess::TSprite*> before = f.main->SpritesIndex;
    QFile broken(f.path("broken.spr"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Only three bytes are written, and opening them must fail.
    broken.write("\x01\x02\x03", 3);
    broken.close();
    QVERIFY(!f.openFile(f.path("broken.spr")));
    QCOMPARE(f.main->spriteListModel->rowCount(), 10);
    // The index still holds the very same sprite pointers as before the failed open.
    QVERIFY(f.main->SpritesIndex == before);
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{10});
    QCOMPARE(f.main->SpritesIndex[3], f.core.spriteFile.Sprites[3].get());
    // Each row still shows its own sprite.
    QListView& list = *f.main->SpriteListBox;
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = list.viewport()->devicePixelRatioF();
    for (int row : {0, 3}) {
      const tess::TColor32 colour = tess::testing::testSpriteColour(row + 1);
      QCOMPARE(shot.pixel(int(5 * scale), int((row * 32 + 5) * scale)) & 0xFFFFFF,
               colour & 0xFFFFFF);
    }
  }

  // Control-clicks on rows 9, 2 and 5 report 2, 5, 9. A plain click on 3 followed by a shift-click
  // on 6 selects the range 3 to 6.
  void selectedItemsAscending() {
    EditorFixture f;
    QVERIFY(f.openTestFile(20));
    QListView& list = *f.main->SpriteListBox;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, 9));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(list, 2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(list, 5));
    QCOMPARE(selectedRows(*f.main), (std::vector<int>{2, 5, 9}));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, 3));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(list, 6));
    QCOMPARE(selectedRows(*f.main), (std::vector<int>{3, 4, 5, 6}));
  }

  // A right click stores the row under the cursor in itemIndex but changes neither the selection
  // nor the current row. Left and middle clicks reset itemIndex to -1, and a right click below the
  // rows finds no row.
  void rightClickTracksRowWithoutSelecting() {
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    QListView& list = *f.main->SpriteListBox;
    selectRows(list, {1, 2});
    list.selectionModel()->setCurrentIndex(list.model()->index(1, 0),
                                           QItemSelectionModel::NoUpdate);
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, rowPoint(list, 3));
    QCOMPARE(f.main->itemIndex, 3);
    QCOMPARE(selectedRows(*f.main), (std::vector<int>{1, 2}));
    QCOMPARE(list.currentIndex().row(), 1);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, 5));
    QCOMPARE(f.main->itemIndex, -1);
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, rowPoint(list, 0));
    QCOMPARE(f.main->itemIndex, 0);
    QTest::mouseClick(list.viewport(), Qt::MiddleButton, Qt::NoModifier, rowPoint(list, 4));
    QCOMPARE(f.main->itemIndex, -1);
    // Below the last row there is no row.
    QVERIFY(f.openTestFile(3, 0, "short.spr"));
    // Three 32-pixel rows end at y = 96, so y = 136 lies below them.
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 32 * 3 + 40));
    QCOMPARE(f.main->itemIndex, -1);
  }

  // Each press of a double click counts. The left double click resets itemIndex and selects row 2;
  // the right double click then sets itemIndex to 4 without touching that selection.
  void doubleClickCountsBothPresses() {
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    QListView& list = *f.main->SpriteListBox;
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, rowPoint(list, 6));
    QCOMPARE(f.main->itemIndex, 6);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, 2));
    QCOMPARE(f.main->itemIndex, -1);
    QTest::mouseDClick(list.viewport(), Qt::RightButton, Qt::NoModifier, rowPoint(list, 4));
    QCOMPARE(f.main->itemIndex, 4);
    QCOMPARE(selectedRows(*f.main), (std::vector<int>{2}));
  }

  // The same tooltip text appears over a row and over the empty space below the three rows.
  void tooltipShowsOverRowsAndBelowThem() {
    EditorFixture f;
    QVERIFY(f.openTestFile(3));
    QListView& list = *f.main->SpriteListBox;
    for (const QPoint& at : {rowPoint(list, 1), QPoint(20, 32 * 3 + 40)}) {
      QToolTip::hideText();
      QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
      QCoreApplication::sendEvent(list.viewport(), &help);
      QCOMPARE(QToolTip::text(), QString("Right click to show the menu"));
    }
    QToolTip::hideText();
  }

  // With no file open, a right click on the blank row stores 0, and a following left click leaves
  // it at 0 instead of resetting it.
  void rightClickWithoutFileChangesNothing() {
    EditorFixture f;
    QListView& list = *f.main->SpriteListBox;
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, rowPoint(list, 0));
    QCOMPARE(f.main->itemIndex, 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, 0));
    QCOMPARE(f.main->itemIndex, 0);
  }

  // The search text is an ID: ID n moves the current index to row n - 1 and scrolls it into view.
  // The selection stays on row 4 and no message appears.
  void searchFindsRowWithoutSelecting() {
    EditorFixture f;
    QVERIFY(f.openTestFile(1000));
    QListView& list = *f.main->SpriteListBox;
    selectRows(list, {4});
    struct Case {
      const char* text;
      int row;
    };
    for (const Case& c : {Case{"1", 0}, Case{"900", 899}, Case{"1000", 999}, Case{"5", 4}}) {
      f.main->edt_search->setText(c.text);
      QTest::mouseClick(f.main->btn_search, Qt::LeftButton);
      QVERIFY(f.host.messages.empty());
      QCOMPARE(list.currentIndex().row(), c.row);
      QCOMPARE(selectedRows(*f.main), (std::vector<int>{4}));
      const QRect shown = list.visualRect(list.currentIndex());
      QVERIFY2(shown.top() >= 0 && shown.bottom() < list.viewport()->height(),
               qPrintable(QString("row %1 (%5 wide) at %2,%3 in a viewport %4 high")
                              .arg(c.row)
                              .arg(shown.top())
                              .arg(shown.bottom())
                              .arg(list.viewport()->height())
                              .arg(shown.width())));
    }
  }

  // 0 is below the first ID, 11 is one past ten sprites, and 2147483647 is the largest int32. Each
  // parses as a number but matches no row.
  void searchNotFound_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << "0";
    QTest::newRow("one past the end") << "11";
    QTest::newRow("far") << "2147483647";
  }

  void searchNotFound() {
    QFETCH(QString, text);
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    QListView& list = *f.main->SpriteListBox;
    selectRows(list, {3});
    list.selectionModel()->setCurrentIndex(list.model()->index(3, 0),
                                           QItemSelectionModel::NoUpdate);
    f.main->edt_search->setText(text);
    QTest::mouseClick(f.main->btn_search, Qt::LeftButton);
    QCOMPARE(f.host.messages.size(), std::size_t(1));
    QCOMPARE(f.host.messages[0].text, std::string("Id not found."));
    QCOMPARE(f.host.messages[0].caption, std::string("Error!"));
    QCOMPARE(f.host.messages[0].icon, TMsgIcon::Error);
    // The current row and the selection stay as they were before the search.
    QCOMPARE(list.currentIndex().row(), 3);
    QCOMPARE(selectedRows(*f.main), (std::vector<int>{3}));
  }

  // Empty text and numbers beyond the int32 range fail to parse (2147483648 is one past the
  // maximum). The message quotes the text between doubled quotes.
  void searchBadNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "'''' is not a valid integer value";
    QTest::newRow("too large") << "2147483648"
                               << "''2147483648'' is not a valid integer value";
    QTest::newRow("much too large") << "99999999999999999999"
                                    << "''99999999999999999999'' is not a valid integer value";
  }

  // Through the button, a parse error reaches the host as a single error message.
  void searchBadNumber() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    f.main->edt_search->setText(text);
    QTest::mouseClick(f.main->btn_search, Qt::LeftButton);
    QCOMPARE(f.host.messages.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(f.host.messages[0].text), message);
    QCOMPARE(f.host.messages[0].caption, std::string("Error!"));
    QCOMPARE(f.host.messages[0].icon, TMsgIcon::Error);
    // Called directly, the handler raises the error itself.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.main->btn_searchClick());
  }

  // With no file open the search does nothing, not even for empty text, which is rejected when a
  // file is open.
  void searchWithoutFileDoesNothing() {
    EditorFixture f;
    f.main->edt_search->setText("");
    QTest::mouseClick(f.main->btn_search, Qt::LeftButton);
    f.main->edt_search->setText("1");
    QTest::mouseClick(f.main->btn_search, Qt::LeftButton);
    QVERIFY(f.host.messages.empty());
  }

  // Painting of single rows, pixel by pixel, on the two kinds of surface a list paints on.
  void paintSpriteRow_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("RGB32") << int(QImage::Format_RGB32);
    QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
  }

  // The sprite's pixels are copied before painting and compared afterwards, showing that the image
  // pointer and all 1024 pixels are untouched. Pixels show their colour with alpha disregarded:
  // transparent white reads white over the gray ground, and transparent black reads black.
  void paintSpriteRow() {
    QFETCH(int, format);
    auto sprite = transparentSprite(7);
    const auto image = sprite->image();
    const std::vector<tess::TColor32> pixels(image->FBits(), image->FBits() + 1024);
    const QImage row = paintRow(sprite.get(), false, QImage::Format(format), Qt::gray);
    // Painting only looks at the sprite.
    QVERIFY(sprite->image() == image);
    QVERIFY(std::equal(pixels.begin(), pixels.end(), image->FBits()));
    QVERIFY(isWhite(row.pixel(0, 0)));
    QVERIFY(isWhite(row.pixel(31, 31)));
    QVERIFY(near(row.pixel(5, 5), 0, 0, 0, 0));
    QVERIFY(near(row.pixel(10, 10), 255, 0, 0, 0));
    // The rest of the row is white, the ID's text lies right of x = 40 in the lower half.
    QVERIFY(isWhite(row.pixel(kRowWidth - 1, 0)));
    QCOMPARE(darkPixels(row, QRect(32, 0, kRowWidth - 32, 16)), 0);
    QCOMPARE(darkPixels(row, QRect(32, 16, 8, 16)), 0);
    QVERIFY(darkPixels(row, QRect(40, 16, 30, 16)) > 0);
  }

  void paintSelectedSpriteRow() {
    QFETCH(int, format);
    auto sprite = transparentSprite(7);
    // The overlay blends 175 parts of (166, 210, 255) with 80 parts of the pixel below, out of
    // 255. Black below gives 166 * 175 / 255 = 114, then 144 and 175.
    const QImage row = paintRow(sprite.get(), true, QImage::Format(format), Qt::gray);
    // White under the overlay: (166 * 175 + 255 * 80) / 255 and so on.
    QVERIFY2(near(row.pixel(0, 0), 194, 224, 255),
             qPrintable(QString::number(row.pixel(0, 0), 16)));
    // A point near the row's right end shows the same overlaid white, so the overlay spans the
    // full row width.
    QVERIFY(near(row.pixel(150, 2), 194, 224, 255));
    // Black under the overlay.
    QVERIFY(near(row.pixel(5, 5), 114, 144, 175));
  }
  // Runs over the same two surface formats as paintSpriteRow.
  void paintSelectedSpriteRow_data() { paintSpriteRow_data(); }

  // A dummy sprite paints no picture: there is no ink in the picture area or in the upper half,
  // and (5, 5) is white rather than the ground.
  void paintEmptySpriteRow() {
    QFETCH(int, format);
    auto sprite = tess::testing::makeEmptySprite(7);
    const QImage row = paintRow(sprite.get(), false, QImage::Format(format), Qt::gray);
    QCOMPARE(darkPixels(row, QRect(0, 0, 40, 32)), 0);
    QCOMPARE(darkPixels(row, QRect(0, 0, kRowWidth, 16)), 0);
    // "D:7" is wider than "7".
    auto numbered = transparentSprite(7);
    const QImage plain = paintRow(numbered.get(), false, QImage::Format(format), Qt::gray);
    // Ink is counted right of x = 40 in the lower half, where the ID text is drawn.
    const int dummyInk = darkPixels(row, QRect(40, 16, kRowWidth - 40, 16));
    const int plainInk = darkPixels(plain, QRect(40, 16, kRowWidth - 40, 16));
    QVERIFY(dummyInk > plainInk);
    QVERIFY(isWhite(row.pixel(5, 5)));
  }
  void paintEmptySpriteRow_data() { paintSpriteRow_data(); }

  void paintBlankRow() {
    QFETCH(int, format);
    // Without a sprite and unselected, the delegate paints nothing, so the ground (100, 100, 100)
    // shows everywhere.
    const QImage plain = paintRow(nullptr, false, QImage::Format(format), QColor(100, 100, 100));
    const QImage selected = paintRow(nullptr, true, QImage::Format(format), QColor(100, 100, 100));
    for (const QPoint& p : {QPoint(0, 0), QPoint(20, 20), QPoint(60, 25), QPoint(174, 31)}) {
      QVERIFY(near(plain.pixel(p), 100, 100, 100, 0));
      // Only the overlay: (166 * 175 + 100 * 80) / 255 and so on.
      QVERIFY(near(selected.pixel(p), 145, 175, 206));
    }
  }
  void paintBlankRow_data() { paintSpriteRow_data(); }

  // A sprite that is not a dummy but has no bitmap paints nothing at all, not even the white
  // background.
  void paintSpriteWithoutBitmapPaintsNothing() {
    auto sprite = tess::testing::makeEmptySprite(3);
    sprite->isDUmmy = false;
    const QImage row = paintRow(sprite.get(), false, QImage::Format_RGB32, QColor(100, 100, 100));
    QVERIFY(near(row.pixel(0, 0), 100, 100, 100, 0));
    QVERIFY(near(row.pixel(60, 25), 100, 100, 100, 0));
  }

  // fillRectBlended mixes each channel as (colour * alpha + ground * (255 - alpha)) / 255, with
  // red in the colour's low byte. White at 128 over (0, 128, 255) gives red 128, green (255 * 128
  // + 128 * 127) / 255 = 191, and blue 255.
  void fillRectBlendedFormula() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 255));
    QPainter painter(&image);
    tess::fillRectBlended(painter, QRect(0, 0, 2, 4), 0x0000FF, 255);  // red, plain fill
    tess::fillRectBlended(painter, QRect(2, 0, 2, 4), 0xFFFFFF, 128);
    painter.end();
    QVERIFY(near(image.pixel(0, 0), 255, 0, 0, 0));
    QVERIFY(near(image.pixel(3, 3), 128, 191, 255, 1));
  }

  // In the live list, rows 0, 1 and 3 show their sprite's colour at (5, 5). Points are scaled by
  // the device pixel ratio to read the grabbed image.
  void theListPaintsItsRows() {
    EditorFixture f;
    QVERIFY(f.openTestFile(12));
    QListView& list = *f.main->SpriteListBox;
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = list.viewport()->devicePixelRatioF();
    const auto at = [&](int x, int y) { return shot.pixel(int(x * scale), int(y * scale)); };
    for (int row : {0, 1, 3}) {
      const tess::TColor32 colour = tess::testing::testSpriteColour(row + 1);
      QCOMPARE(at(5, row * 32 + 5) & 0xFFFFFF, colour & 0xFFFFFF);
    }
    QVERIFY(isWhite(at(5, 4 * 32 + 5)));  // ID 5 is empty
    // Rows span the list's width and show their ID right of the picture.
    QCOMPARE(list.visualRect(list.model()->index(0, 0)).width(), list.viewport()->width());
    QVERIFY(darkPixels(shot, QRect(int(40 * scale), int(16 * scale), int(30 * scale),
                                   int(16 * scale))) > 0);
    // Painting decoded no sprite into an image of its own: they all still show their records.
    for (const auto& sprite : f.core.spriteFile.Sprites) {
      QVERIFY(sprite->isDUmmy || sprite->record());
    }
  }

  // The blank first row, selected with focus cleared, shows only the overlay over the palette's
  // base colour, using the same 175/80 blend.
  void theBlankFirstRowShowsOnlyTheOverlay() {
    EditorFixture f;
    QListView& list = *f.main->SpriteListBox;
    selectRows(list, {0});
    list.clearFocus();
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor base = list.palette().color(QPalette::Base);
    const QRgb pixel = shot.pixel(20, 10);
    // For a white base this gives (166 * 175 + 255 * 80) / 255 = 194, then 224 and 255.
    const int red = (166 * 175 + base.red() * 80) / 255;
    const int green = (210 * 175 + base.green() * 80) / 255;
    const int blue = (255 * 175 + base.blue() * 80) / 255;
    QVERIFY(near(pixel, red, green, blue));
  }
};

TESS_UI_TEST_MAIN(SpriteListTest)
#include "test_spritelist.moc"
