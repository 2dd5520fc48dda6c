// The objects window through the real main window: each category, the search and the filter,
// the pictures (a 2x2 item, an outfit in each direction with its template off, as it is and
// applied), the animation driven by a test clock, clicking a tile, selecting an object's
// sprites, objectRequested, and where the window goes beside the list, the sheet and the
// preview. The sprite and object files are made by the program's own writers.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "UiTestSupport.h"
#include "bitmap/TBitmap32.h"
#include "core/openObjects.h"
#include "objects/objectFile.h"
#include "objects/outfitPalette.h"
#include "ui/views/ObjectPictures.h"
#include "ui/views/ObjectsGridModel.h"
#include "ui/views/ObjectsGridView.h"
#include "ui/views/SpriteListModel.h"
#include "ui/views/SpritePainting.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmObjects.h"
#include "ui/windows/TfrmPreview.h"
#include "ui/windows/TfrmSpriteSheet.h"
#include "ui/windows/ViewPlacement.h"

using tess::TColor32;
using tess::TfrmObjects;
using tess::objects::TBlockShape;
using tess::objects::TObject;
using tess::objects::TObjectCategory;
using tess::objects::TOutfitPart;
using tess::objects::TProperty;
using tess::objects::TSpriteBlock;
using tess::objects::TTemplateMode;
using tess::testing::EditorFixture;
using tess::testing::testSpriteColour;

namespace {

constexpr tess::objects::TObjectLayout kLayout{tess::objects::TObjectFamily::V1000, false, true,
                                               true};
constexpr int kSprites = 67;
constexpr std::uint32_t kBeyond = 999;

// The outfit's idle group: 1x1, two layers, four directions, two addon patterns; sprite IDs
// from 9 in the block's order. Its layer-1 sprites are templates.
constexpr TBlockShape kOutfitIdle{1, 1, 32, 2, 4, 2, 1, 1};
constexpr TBlockShape kOutfitMoving{1, 1, 32, 2, 4, 2, 1, 2};
constexpr std::uint32_t kIdleFirst = 9;
constexpr std::uint32_t kMovingFirst = 25;

QRgb rgb(TColor32 colour) { return static_cast<QRgb>(colour | 0xFF000000u); }
TColor32 colourOf(std::uint32_t sprite) {
  return testSpriteColour(static_cast<std::int32_t>(sprite));
}

tess::objects::TObjectProperty flag(TProperty property) { return {property, {}, {}}; }

TSpriteBlock blockOf(TBlockShape shape, std::vector<std::uint32_t> sprites) {
  TSpriteBlock block;
  block.shape = shape;
  block.sprites = std::move(sprites);
  if (shape.frames > 1) {
    tess::objects::TAnimation animation;
    for (std::uint32_t f = 0; f < shape.frames; ++f) animation.durations.push_back({200, 200});
    block.animation = animation;
  }
  return block;
}

std::vector<std::uint32_t> counting(std::uint32_t first, std::size_t count) {
  std::vector<std::uint32_t> ids;
  for (std::size_t k = 0; k < count; ++k) ids.push_back(first + static_cast<std::uint32_t>(k));
  return ids;
}

TObject objectOf(TObjectCategory category, std::uint32_t id,
                 std::vector<tess::objects::TObjectProperty> properties,
                 std::vector<tess::objects::TFrameGroup> groups) {
  TObject object;
  object.category = category;
  object.id = id;
  object.properties = std::move(properties);
  object.grouped = category == TObjectCategory::Outfit;
  object.groups = std::move(groups);
  return object;
}

// Items 100 (pickupable, sprite 1), 101 (light, 2x2: sprites 2-5), 102 (market, pickupable,
// three frames, sprites 6-8, of 100, 250 and 100 ms), 103 (2x1: sprite 1 and one beyond the
// sprite file); outfit 1 (idle and moving groups), outfit 2 (3x3, sprites 57-65); effect 1
// (sprite 66); missile 1 (sprite 67).
std::vector<TObject> testObjects() {
  std::vector<TObject> objects;
  objects.push_back(objectOf(TObjectCategory::Item, 100, {flag(TProperty::Pickupable)},
                             {{0, blockOf({1, 1, 32, 1, 1, 1, 1, 1}, {1})}}));
  objects.push_back(objectOf(TObjectCategory::Item, 101, {{TProperty::Light, {3, 215}, {}}},
                             {{0, blockOf({2, 2, 64, 1, 1, 1, 1, 1}, counting(2, 4))}}));
  TSpriteBlock animated = blockOf({1, 1, 32, 1, 1, 1, 1, 3}, counting(6, 3));
  animated.animation->mode = 0;
  animated.animation->loops = 0;
  animated.animation->start = 0;
  animated.animation->durations = {{100, 150}, {250, 300}, {0, 0}};
  objects.push_back(
      objectOf(TObjectCategory::Item, 102,
               {{TProperty::Market, {1, 102, 102, 0, 8}, "torch"}, flag(TProperty::Pickupable)},
               {{0, animated}}));
  objects.push_back(objectOf(TObjectCategory::Item, 103, {},
                             {{0, blockOf({2, 1, 64, 1, 1, 1, 1, 1}, {1, kBeyond})}}));
  objects.push_back(objectOf(TObjectCategory::Outfit, 1, {},
                             {{0, blockOf(kOutfitIdle, counting(kIdleFirst, 16))},
                              {1, blockOf(kOutfitMoving, counting(kMovingFirst, 32))}}));
  objects.push_back(objectOf(TObjectCategory::Outfit, 2, {},
                             {{0, blockOf({3, 3, 96, 1, 1, 1, 1, 1}, counting(57, 9))}}));
  objects.push_back(
      objectOf(TObjectCategory::Effect, 1, {}, {{0, blockOf({1, 1, 32, 1, 1, 1, 1, 1}, {66})}}));
  objects.push_back(
      objectOf(TObjectCategory::Missile, 1, {}, {{0, blockOf({1, 1, 32, 1, 1, 1, 1, 1}, {67})}}));
  return objects;
}

// Quarters of 16x16: yellow top left, red top right, green bottom left, blue bottom right.
void paintTemplate(tess::TBitmap32& image) {
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int part = (y >= 16 ? 2 : 0) + (x >= 16 ? 1 : 0);
      image.FBits()[y * 32 + x] = tess::objects::kTemplateColours[static_cast<std::size_t>(part)];
    }
  }
}

bool isTemplateSprite(std::uint32_t id) {
  return (id >= kIdleFirst && id < kMovingFirst + 32) && (id - kIdleFirst) % 2 == 1;
}

// Sprites 1..kSprites filled with testSpriteColour, the outfit's templates painted as such.
bool openObjectsPair(EditorFixture& f) {
  std::vector<std::unique_ptr<tess::TSprite>> sprites;
  for (int id = 1; id <= kSprites; ++id) {
    auto sprite = tess::testing::makeFilledSprite(id, colourOf(static_cast<std::uint32_t>(id)));
    if (isTemplateSprite(static_cast<std::uint32_t>(id))) paintTemplate(*sprite->editImage());
    sprites.push_back(std::move(sprite));
  }
  const QString file = f.path("Tibia.spr");
  if (!tess::testing::writeSprFile(file, std::move(sprites), 0x57BBD603u, true)) return false;
  if (!f.openFile(file, 1)) return false;
  tess::TObjectOpening opening;
  std::string reason;
  if (!tess::objects::TObjectFile::build(0x4A10, kLayout, testObjects(), opening.file, reason)) {
    qWarning("%s", reason.c_str());
    return false;
  }
  f.core.objects =
      std::make_unique<tess::TOpenObjects>(f.path("Tibia.dat").toStdString(), std::move(opening));
  emit f.main->objectsChanged();
  return true;
}

TfrmObjects& openObjectsWindow(EditorFixture& f) {
  f.main->Objects1->trigger();
  TfrmObjects& window = *f.main->objectsDialog;
  window.frame()->resize(760, 600);
  QApplication::processEvents();
  return window;
}

std::vector<int> selectedRows(EditorFixture& f) { return f.main->getSelectedItems(); }

// The colour the canvas shows at picture pixel (x, y).
QRgb shownAt(TfrmObjects& window, int x, int y) {
  const int zoom = window.zoom();
  return window.canvas->grab().toImage().pixel(x * zoom + zoom / 2, y * zoom + zoom / 2);
}

QRgb pictureAt(TfrmObjects& window, int x, int y) { return rgb(window.picture()->GetPixel(x, y)); }

TColor32 multiplied(TColor32 pixel, TColor32 by) {
  const auto times = [&](int shift) {
    return ((pixel >> shift & 255) * (by >> shift & 255) / 255) << shift;
  };
  return 0xFF000000u | times(16) | times(8) | times(0);
}

// The sprite ID layer `layer` of the outfit's idle group draws facing `x`, addon `y`.
std::uint32_t idleSprite(int x, int y, int layer) {
  tess::objects::TSpritePlace place;
  place.x = static_cast<std::uint8_t>(x);
  place.y = static_cast<std::uint8_t>(y);
  place.layer = static_cast<std::uint8_t>(layer);
  return kIdleFirst + static_cast<std::uint32_t>(tess::objects::spriteIndex(kOutfitIdle, place));
}

}  // namespace

class ObjectsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutAnObjectFileItSaysSo() {
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    TfrmObjects& window = openObjectsWindow(f);
    QCOMPARE(window.lblInfo->text(), QStringLiteral("No object file open"));
    QCOMPARE(window.model->rowCount(), 0);
    QVERIFY(!window.currentObject());
    // The file opened beside it: the window follows.
    QVERIFY(openObjectsPair(f));
    QCOMPARE(window.model->rowCount(), 4);
    QCOMPARE(window.lblInfo->text(), QStringLiteral("4 items"));
    QVERIFY(window.currentObject());
    QCOMPARE(window.currentObject()->id, 100u);
    QVERIFY(window.windowTitle().contains(QStringLiteral("Tibia.dat")));
    // And closed again.
    f.core.objects.reset();
    emit f.main->objectsChanged();
    QCOMPARE(window.lblInfo->text(), QStringLiteral("No object file open"));
    QCOMPARE(window.model->rowCount(), 0);
    QVERIFY(!window.currentObject());
  }

  void eachCategoryShowsItsObjectsDrawnWhole() {
    EditorFixture f;
    QVERIFY(openObjectsPair(f));
    TfrmObjects& window = openObjectsWindow(f);
    const struct {
      TObjectCategory category;
      int rows;
      std::uint32_t firstId;
      std::uint32_t firstSprite;  // what the centre of the first cell shows
    } categories[] = {{TObjectCategory::Item, 4, 100, 1},
                      {TObjectCategory::Outfit, 2, 1, idleSprite(2, 0, 0)},
                      {TObjectCategory::Effect, 1, 1, 66},
                      {TObjectCategory::Missile, 1, 1, 67}};
    for (const auto& expected : categories) {
      // Through the tab, as the user switches.
      window.tabCategory->setCurrentIndex(static_cast<int>(expected.category));
      QCOMPARE(window.category(), expected.category);
      QCOMPARE(window.model->rowCount(), expected.rows);
      QCOMPARE(window.model->idAt(0), std::optional<std::uint32_t>(expected.firstId));
      QCOMPARE(window.currentObject()->category, expected.category);
      const QImage shown = window.grid->viewport()->grab().toImage();
      const QRect cell = window.grid->visualRect(window.model->index(0));
      const QPoint centre(
          cell.left() + cell.width() / 2,
          cell.top() + tess::TObjectsGridView::kMargin + tess::TObjectsGridView::kSquare / 2);
      QCOMPARE(shown.pixel(centre), rgb(colourOf(expected.firstSprite)));
    }

    // Items: the 2x2 one at its own size, 64x64, its tiles from the bottom right.
    window.setCategory(TObjectCategory::Item);
    QImage shown = window.grid->viewport()->grab().toImage();
    QRect cell = window.grid->visualRect(window.model->index(1));
    QPoint square(cell.left() + (cell.width() - 64) / 2,
                  cell.top() + tess::TObjectsGridView::kMargin);
    QCOMPARE(shown.pixel(square + QPoint(48, 48)), rgb(colourOf(2)));
    QCOMPARE(shown.pixel(square + QPoint(16, 48)), rgb(colourOf(3)));
    QCOMPARE(shown.pixel(square + QPoint(48, 16)), rgb(colourOf(4)));
    QCOMPARE(shown.pixel(square + QPoint(16, 16)), rgb(colourOf(5)));
    // A 1x1 item at its own size in the middle of the square: checkerboard around it.
    cell = window.grid->visualRect(window.model->index(0));
    square =
        QPoint(cell.left() + (cell.width() - 64) / 2, cell.top() + tess::TObjectsGridView::kMargin);
    QCOMPARE(shown.pixel(square + QPoint(32, 32)), rgb(colourOf(1)));
    QVERIFY(shown.pixel(square + QPoint(4, 4)) != rgb(colourOf(1)));

    // Outfit 2, 3x3 tiles, scaled down to fit the square: its middle tile in the middle, its
    // corners at the square's corners.
    window.setCategory(TObjectCategory::Outfit);
    shown = window.grid->viewport()->grab().toImage();
    cell = window.grid->visualRect(window.model->index(1));
    square =
        QPoint(cell.left() + (cell.width() - 64) / 2, cell.top() + tess::TObjectsGridView::kMargin);
    QCOMPARE(shown.pixel(square + QPoint(32, 32)), rgb(colourOf(57 + 4)));
    QCOMPARE(shown.pixel(square + QPoint(1, 1)), rgb(colourOf(57 + 8)));
    QCOMPARE(shown.pixel(square + QPoint(62, 62)), rgb(colourOf(57)));
    QCOMPARE(tess::TObjectsGridView::pictureTarget(QSize(96, 96)), QRect(0, 0, 64, 64));
    QCOMPARE(tess::TObjectsGridView::pictureTarget(QSize(64, 32)), QRect(0, 16, 64, 32));
    QCOMPARE(tess::TObjectsGridView::pictureTarget(QSize(128, 64)), QRect(0, 16, 64, 32));
  }

  void searchAndFilter() {
    EditorFixture f;
    QVERIFY(openObjectsPair(f));
    TfrmObjects& window = openObjectsWindow(f);
    // Enter searches.
    window.edtSearch->setText(QStringLiteral("102"));
    QTest::keyClick(window.edtSearch, Qt::Key_Return);
    QCOMPARE(window.currentObject()->id, 102u);
    QCOMPARE(window.grid->currentIndex().row(), 2);
    QVERIFY(window.grid->selectionModel()->isSelected(window.model->index(2)));
    window.edtSearch->setText(QStringLiteral("999"));
    window.btnSearch->click();
    QCOMPARE(window.lblInfo->text(), QStringLiteral("There is no item 999."));
    QCOMPARE(window.currentObject()->id, 102u);

    // The filter, by property name: objects without it are hidden.
    QVERIFY(window.setFilter(QStringLiteral("pickupable")));
    QCOMPARE(window.model->rowCount(), 2);
    QCOMPARE(window.model->idAt(0), std::optional<std::uint32_t>(100));
    QCOMPARE(window.model->idAt(1), std::optional<std::uint32_t>(102));
    QCOMPARE(window.currentObject()->id, 102u);  // still shown
    QCOMPARE(window.lblInfo->text(), QStringLiteral("2 items with pickupable of 4"));
    // Through the box, as the user picks.
    window.cmbFilter->setCurrentIndex(window.cmbFilter->findText(QStringLiteral("light")));
    QCOMPARE(window.model->rowCount(), 1);
    QCOMPARE(window.model->idAt(0), std::optional<std::uint32_t>(101));
    QCOMPARE(window.currentObject()->id, 101u);
    window.edtSearch->setText(QStringLiteral("100"));
    window.btnSearch->click();
    QCOMPARE(window.lblInfo->text(), QStringLiteral("The filter hides item 100."));
    window.cmbFilter->setCurrentIndex(window.cmbFilter->findText(QStringLiteral("market")));
    QCOMPARE(window.model->rowCount(), 1);
    QCOMPARE(window.model->idAt(0), std::optional<std::uint32_t>(102));
    QVERIFY(!window.setFilter(QStringLiteral("nonsense")));
    QCOMPARE(window.model->rowCount(), 1);
    // Every name in the box is the family's.
    for (int k = 1; k < window.cmbFilter->count(); ++k) {
      QVERIFY(tess::objects::propertyNamed(window.cmbFilter->itemText(k).toStdString()));
    }
    // Other categories keep the filter: no outfit has "market".
    window.setCategory(TObjectCategory::Outfit);
    QCOMPARE(window.model->rowCount(), 0);
    QVERIFY(window.setFilter(QString()));
    QCOMPARE(window.model->rowCount(), 2);
    QCOMPARE(window.cmbFilter->currentIndex(), 0);

    // The properties of the object shown, by name and value.
    QVERIFY(window.showObject(TObjectCategory::Item, 102));
    QCOMPARE(window.tblProperties->rowCount(), 2);
    QCOMPARE(window.tblProperties->item(0, 0)->text(), QStringLiteral("market"));
    QVERIFY(window.tblProperties->item(0, 1)->text().contains(QStringLiteral("name \"torch\"")));
    QVERIFY(window.tblProperties->item(0, 1)->text().contains(QStringLiteral("minimumLevel 8")));
    QCOMPARE(window.tblProperties->item(1, 0)->text(), QStringLiteral("pickupable"));
    QVERIFY(window.showObject(TObjectCategory::Item, 101));
    QCOMPARE(window.tblProperties->item(0, 1)->text(), QStringLiteral("intensity 3, colour 215"));
  }

  void aTwoByTwoItemsPicture() {
    EditorFixture f;
    QVERIFY(openObjectsPair(f));
    TfrmObjects& window = openObjectsWindow(f);
    QVERIFY(window.showObject(TObjectCategory::Item, 101));
    QVERIFY(window.picture());
    QCOMPARE(window.picture()->Width(), 64);
    QCOMPARE(window.picture()->Height(), 64);
    for (const int zoom : {1, 3, 8}) {
      window.setZoom(zoom);
      QCOMPARE(window.canvas->size(), QSize(64 * zoom, 64 * zoom));
      QCOMPARE(shownAt(window, 40, 40), rgb(colourOf(2)));
      QCOMPARE(shownAt(window, 8, 40), rgb(colourOf(3)));
      QCOMPARE(shownAt(window, 40, 8), rgb(colourOf(4)));
      QCOMPARE(shownAt(window, 8, 8), rgb(colourOf(5)));
    }
    window.setZoom(12);
    QCOMPARE(window.zoom(), 8);
    window.setZoom(0);
    QCOMPARE(window.zoom(), 1);
    // Its tiles as they draw: the top-left tile first.
    QCOMPARE(window.tblSprites->rowCount(), 2);
    QCOMPARE(window.tblSprites->columnCount(), 2);
    QCOMPARE(window.tblSprites->item(0, 0)->text(), QStringLiteral("5"));
    QCOMPARE(window.tblSprites->item(0, 1)->text(), QStringLiteral("4"));
    QCOMPARE(window.tblSprites->item(1, 0)->text(), QStringLiteral("3"));
    QCOMPARE(window.tblSprites->item(1, 1)->text(), QStringLiteral("2"));
  }

  void anOutfitInEachDirectionWithItsTemplate() {
    EditorFixture f;
    QVERIFY(openObjectsPair(f));
    TfrmObjects& window = openObjectsWindow(f);
    QVERIFY(window.showObject(TObjectCategory::Outfit, 1));
    // It opens facing south, idle.
    QCOMPARE(window.view().x, 2);
    QCOMPARE(window.view().group, std::size_t{0});
    QCOMPARE(window.cmbDirection->currentText(), QStringLiteral("South"));
    QCOMPARE(window.cmbGroup->currentText(), QStringLiteral("Idle"));
    QVERIFY(window.cmbTemplate->isEnabled());

    // The four colours: from the palette, and any colour through the chooser.
    window.pickPaletteColour(TOutfitPart::Head, 3 * tess::objects::kPaletteColumns + 1);  // red
    window.pickPaletteColour(TOutfitPart::Body, 3 * tess::objects::kPaletteColumns + 7);  // green
    std::vector<QColor> offered;
    window.setColourChooser([&](const QColor& initial, QWidget*) -> std::optional<QColor> {
      offered.push_back(initial);
      return QColor(0x80, 0x80, 0xFF);
    });
    window.pickOtherColour(TOutfitPart::Legs);
    window.setColourChooser([](const QColor&, QWidget*) { return std::optional<QColor>(); });
    window.pickOtherColour(TOutfitPart::Feet);  // cancelled: the colour stays
    QCOMPARE(offered.size(), std::size_t{1});
    const std::array<TColor32, 4> colours = window.view().colours;
    QCOMPARE(colours[0], 0xFFFF0000u);
    QCOMPARE(colours[1], 0xFF00FF00u);
    QCOMPARE(colours[2], 0xFF8080FFu);

    for (int x = 0; x < 4; ++x) {
      window.cmbDirection->setCurrentIndex(x);
      QCOMPARE(window.view().x, x);
      const TColor32 base = colourOf(idleSprite(x, 0, 0));
      window.cmbTemplate->setCurrentIndex(window.cmbTemplate->findText(QStringLiteral("Off")));
      QCOMPARE(window.view().templateMode, TTemplateMode::Off);
      for (const QPoint at : {QPoint(4, 4), QPoint(20, 4), QPoint(4, 20), QPoint(20, 20)}) {
        QCOMPARE(pictureAt(window, at.x(), at.y()), rgb(base));
      }
      QCOMPARE(shownAt(window, 4, 4), rgb(base));
      window.setTemplateMode(TTemplateMode::AsIs);
      QCOMPARE(pictureAt(window, 4, 4), rgb(tess::objects::kTemplateColours[0]));
      QCOMPARE(pictureAt(window, 20, 4), rgb(tess::objects::kTemplateColours[1]));
      QCOMPARE(pictureAt(window, 4, 20), rgb(tess::objects::kTemplateColours[2]));
      QCOMPARE(pictureAt(window, 20, 20), rgb(tess::objects::kTemplateColours[3]));
      QCOMPARE(shownAt(window, 20, 20), rgb(tess::objects::kTemplateColours[3]));
      window.setTemplateMode(TTemplateMode::Applied);
      QCOMPARE(pictureAt(window, 4, 4), rgb(multiplied(base, colours[0])));
      QCOMPARE(pictureAt(window, 20, 4), rgb(multiplied(base, colours[1])));
      QCOMPARE(pictureAt(window, 4, 20), rgb(multiplied(base, colours[2])));
      QCOMPARE(pictureAt(window, 20, 20), rgb(multiplied(base, colours[3])));
      QCOMPARE(shownAt(window, 4, 20), rgb(multiplied(base, colours[2])));
    }
    // The addon pattern and the group.
    window.spnAddon->setValue(1);
    window.setTemplateMode(TTemplateMode::Off);
    QCOMPARE(pictureAt(window, 4, 4), rgb(colourOf(idleSprite(3, 1, 0))));
    QVERIFY(!window.spnMount->isEnabled());
    window.cmbGroup->setCurrentIndex(1);
    QCOMPARE(window.view().group, std::size_t{1});
    QCOMPARE(window.cmbGroup->currentText(), QStringLiteral("Moving"));
    QVERIFY(window.btnPlay->isEnabled());
    // The tiles: one per layer, the template's below.
    QCOMPARE(window.tblSprites->rowCount(), 2);
    QCOMPARE(window.tblSprites->columnCount(), 1);
    // A 1-frame item has nothing to play.
    QVERIFY(window.showObject(TObjectCategory::Item, 100));
    QVERIFY(!window.btnPlay->isEnabled());
    QVERIFY(!window.cmbTemplate->isEnabled());
  }

  void animationFollowsTheFilesDurationsOnTheClock() {
    EditorFixture f;
    QVERIFY(openObjectsPair(f));
    TfrmObjects& window = openObjectsWindow(f);
    std::uint64_t now = 5000;
    window.setClock([&] { return now; });
    QVERIFY(window.showObject(TObjectCategory::Item, 102));
    QVERIFY(window.playing());
    QVERIFY(window.btnPlay->isChecked());
    // Frames of 100, 250 and 100 ms (the file's minimums; 0 and 0 is 100 ms), from frame 0.
    const struct {
      std::uint64_t after;
      int frame;
    } moments[] = {{0, 0},   {99, 0},  {100, 1}, {349, 1},       {350, 2},
                   {449, 2}, {450, 0}, {550, 1}, {4500 + 120, 1}};
    for (const auto& moment : moments) {
      now = 5000 + moment.after;
      window.tick();
      QCOMPARE(window.view().frame, moment.frame);
      QCOMPARE(window.spnFrame->value(), moment.frame + 1);
      QCOMPARE(pictureAt(window, 10, 10),
               rgb(colourOf(6 + static_cast<std::uint32_t>(moment.frame))));
    }
    // Paused, the clock moves on and the frame stays; stepping wraps around.
    window.btnPlay->click();
    QVERIFY(!window.playing());
    now += 100;
    window.tick();
    QCOMPARE(window.view().frame, 1);
    window.btnNextFrame->click();
    QCOMPARE(window.view().frame, 2);
    window.btnNextFrame->click();
    QCOMPARE(window.view().frame, 0);
    window.btnPreviousFrame->click();
    QCOMPARE(window.view().frame, 2);
    QCOMPARE(pictureAt(window, 10, 10), rgb(colourOf(8)));
    // Played again: from its start, at the clock's time now.
    window.btnPlay->click();
    QVERIFY(window.playing());
    QCOMPARE(window.view().frame, 0);
    now += 100;
    window.tick();
    QCOMPARE(window.view().frame, 1);
  }

  void clickingATileSelectsItsSprite() {
    EditorFixture f;
    QVERIFY(openObjectsPair(f));
    TfrmObjects& window = openObjectsWindow(f);
    f.main->SpriteListBox->selectionModel()->select(f.main->spriteListModel->index(30),
                                                    QItemSelectionModel::Select);
    QVERIFY(window.showObject(TObjectCategory::Item, 101));
    QTableWidget& tiles = *window.tblSprites;
    QTableWidgetItem* const topLeft = tiles.item(0, 0);
    QTest::mouseClick(tiles.viewport(), Qt::LeftButton, {}, tiles.visualItemRect(topLeft).center());
    // Sprite 5 alone, current and in view.
    QCOMPARE(selectedRows(f), std::vector<int>{4});
    QCOMPARE(f.main->SpriteListBox->currentIndex().row(), 4);
    QVERIFY(f.main->SpriteListBox->viewport()->rect().contains(
        f.main->SpriteListBox->visualRect(f.main->SpriteListBox->currentIndex())));
    // The last sprite, far down the list, is brought into view.
    QVERIFY(window.showObject(TObjectCategory::Missile, 1));
    tiles.setCurrentCell(0, 0);
    window.spriteTileClicked(0, 0);
    QCOMPARE(selectedRows(f), std::vector<int>{66});
    QVERIFY(f.main->SpriteListBox->viewport()->rect().contains(
        f.main->SpriteListBox->visualRect(f.main->SpriteListBox->currentIndex())));
  }

  void selectingTheSpritesOfObjects() {
    EditorFixture f;
    QVERIFY(openObjectsPair(f));
    TfrmObjects& window = openObjectsWindow(f);
    QVERIFY(window.showObject(TObjectCategory::Item, 101));
    window.btnSelectSprites->click();
    QCOMPARE(selectedRows(f), (std::vector<int>{1, 2, 3, 4}));
    QCOMPARE(f.main->statusLine().lines().first(),
             QStringLiteral("Selected 4 sprites of item 101"));
    QCOMPARE(f.main->SpriteListBox->currentIndex().row(), 1);

    // A sprite ID beyond the file's count is left out and counted.
    QVERIFY(window.showObject(TObjectCategory::Item, 103));
    window.selectSpritesOfObject();
    QCOMPARE(selectedRows(f), std::vector<int>{0});
    const QStringList lines = f.main->statusLine().lines();
    QCOMPARE(lines.first(), QStringLiteral("Selected 1 sprite of item 103"));
    QVERIFY(lines.size() == 2 && lines[1].contains(QStringLiteral("1 sprite ID beyond")) &&
            lines[1].contains(QStringLiteral("999")));

    // The objects selected in the grid, together: items 100 and 101, sprites 1 to 5.
    window.setCategory(TObjectCategory::Item);
    QItemSelectionModel& selection = *window.grid->selectionModel();
    selection.select(QItemSelection(window.model->index(0), window.model->index(1)),
                     QItemSelectionModel::ClearAndSelect);
    window.btnSelectSelected->click();
    QCOMPARE(selectedRows(f), (std::vector<int>{0, 1, 2, 3, 4}));
    QCOMPARE(f.main->statusLine().lines().first(),
             QStringLiteral("Selected 5 sprites of 2 objects"));
    // Every group of an outfit counts.
    QVERIFY(window.showObject(TObjectCategory::Outfit, 1));
    window.selectSpritesOfObject();
    QCOMPARE(selectedRows(f).size(), std::size_t{48});
  }

  void objectRequestedShowsTheObject() {
    EditorFixture f;
    QVERIFY(openObjectsPair(f));
    QVERIFY(!f.main->objectsDialog);
    emit f.main->objectRequested(static_cast<int>(TObjectCategory::Outfit), 2);
    QVERIFY(f.main->objectsDialog);
    TfrmObjects& window = *f.main->objectsDialog;
    QCOMPARE(window.category(), TObjectCategory::Outfit);
    QCOMPARE(window.currentObject()->id, 2u);
    QCOMPARE(window.tabCategory->currentIndex(), 1);
    // Open already, with a filter that hides the object: the filter goes.
    QVERIFY(window.setFilter(QStringLiteral("pickupable")));
    emit f.main->objectRequested(static_cast<int>(TObjectCategory::Item), 101);
    QCOMPARE(f.main->objectsDialog.data(), &window);
    QCOMPARE(window.currentObject()->id, 101u);
    QCOMPARE(window.cmbFilter->currentIndex(), 0);
    QVERIFY(window.grid->viewport()->rect().intersects(
        window.grid->visualRect(window.grid->currentIndex())));
    // One that is not there: the window says so and keeps what it showed.
    emit f.main->objectRequested(static_cast<int>(TObjectCategory::Effect), 40);
    QCOMPARE(window.lblInfo->text(), QStringLiteral("There is no effect 40."));
    QCOMPARE(window.currentObject()->id, 101u);
    // The shortcut is Ctrl+3.
    QCOMPARE(f.main->Objects1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
  }

  // Beside the list like the sheet; with the sheet open they share its room, the preview keeps
  // its column, and none covers another. A view that closes leaves its room to the others.
  void placedBesideTheListWithoutCoveringTheSheetOrThePreview() {
    EditorFixture f;
    QVERIFY(openObjectsPair(f));
    const QRect free = f.main->freeViewArea();
    f.main->Objects1Click();
    QWidget* objects = f.main->objectsDialog->frame();
    QCOMPARE(objects->geometry(), free);

    f.main->SpriteSheet1Click();
    QWidget* sheet = f.main->spriteSheetDialog->frame();
    QVERIFY(!sheet->geometry().intersects(objects->geometry()));
    QCOMPARE(sheet->geometry().topLeft(), free.topLeft());
    QCOMPARE(objects->geometry().bottom(), free.bottom());
    QCOMPARE(sheet->geometry().width(), free.width());
    QCOMPARE(objects->geometry().width(), free.width());
    QVERIFY(objects->geometry().height() > sheet->geometry().height());

    f.main->Preview1Click();
    QWidget* preview = f.main->previewDialog->frame();
    const QList<QWidget*> frames = {sheet, objects, preview};
    for (QWidget* one : frames) {
      QVERIFY(free.contains(one->geometry()));
      for (QWidget* other : frames) {
        if (one != other) QVERIFY(!one->geometry().intersects(other->geometry()));
      }
    }
    // The window grows: they follow, still apart.
    f.main->resize(f.main->width() + 600, f.main->height() + 300);
    QApplication::processEvents();
    const QRect grown = f.main->freeViewArea();
    QVERIFY(grown.width() > free.width());
    for (QWidget* one : frames) {
      QVERIFY(grown.contains(one->geometry()));
      for (QWidget* other : frames) {
        if (one != other) QVERIFY(!one->geometry().intersects(other->geometry()));
      }
    }
    QCOMPARE(preview->geometry().topRight(), grown.topRight());
    QCOMPARE(sheet->geometry().right() + 1 + tess::kViewGap, preview->geometry().left());
    QCOMPARE(objects->geometry().right() + 1 + tess::kViewGap, preview->geometry().left());

    // The sheet closed: the objects window takes its room.
    QVERIFY(f.main->spriteSheetDialog->closeWindow());
    QApplication::processEvents();
    QCOMPARE(objects->geometry().top(), grown.top());
    QCOMPARE(objects->geometry().height(), grown.height());
    QVERIFY(!objects->geometry().intersects(preview->geometry()));
    // Opened again by its menu item, it comes to the front, the same window.
    TfrmObjects* const before = f.main->objectsDialog;
    f.main->Objects1->trigger();
    QCOMPARE(f.main->objectsDialog.data(), before);
  }

  // The 10.98 object file of the test data, beside a sprite file of a few sprites: every
  // category reads, the filter finds the market's items, an outfit faces south.
  void realObjectFile() {
    const QString path = QStringLiteral(TESS_TESTDATA_DIR "/dat/1098-Tibia.dat");
    if (!QFile::exists(path)) QSKIP("1098-Tibia.dat is not in the test data");
    EditorFixture f;
    QVERIFY(f.openTestFile(100, 1));
    std::string reason;
    QVERIFY2(tess::TOpenObjects::open(path.toStdString(), f.core.versions[1], f.core.versions,
                                      f.core.objects, reason),
             reason.c_str());
    emit f.main->objectsChanged();
    TfrmObjects& window = openObjectsWindow(f);
    const tess::objects::TObjectHeader& header = f.core.objects->file().header();
    QCOMPARE(window.model->rowCount(), static_cast<int>(header.items()));
    QVERIFY(window.model->rowCount() > 20000);
    for (const TObjectCategory category :
         {TObjectCategory::Outfit, TObjectCategory::Effect, TObjectCategory::Missile}) {
      window.setCategory(category);
      QCOMPARE(window.model->rowCount(), static_cast<int>(header.count(category)));
    }
    QVERIFY(window.showObject(TObjectCategory::Outfit, 128));
    QCOMPARE(window.cmbDirection->currentText(), QStringLiteral("South"));
    QCOMPARE(window.cmbGroup->currentText(), QStringLiteral("Idle"));
    window.setCategory(TObjectCategory::Item);
    QVERIFY(window.setFilter(QStringLiteral("market")));
    QVERIFY(window.model->rowCount() > 100);
    QVERIFY(window.model->rowCount() < static_cast<int>(header.items()));
    // Painting a screenful composes the cells in view and no others, through the cache, which
    // keeps within its bound while the whole category goes by.
    QVERIFY(window.setFilter(QString()));
    tess::TObjectPictures& pictures = window.pictures();
    tess::TObjectsGridView& grid = *window.grid;
    const auto cellsInView = [&] {
      int cells = 0;
      for (int row = 0; row < window.model->rowCount(); ++row) {
        if (grid.visualRect(window.model->index(row)).intersects(grid.viewport()->rect())) ++cells;
      }
      return cells;
    };
    pictures.cache().clear();
    const std::size_t before = pictures.composed();
    grid.viewport()->grab();
    const int firstScreen = cellsInView();
    QVERIFY(firstScreen > 4);
    QCOMPARE(pictures.composed() - before, static_cast<std::size_t>(firstScreen));
    grid.viewport()->grab();  // again: from the cache
    QCOMPARE(pictures.composed() - before, static_cast<std::size_t>(firstScreen));
    pictures.cache().setLimit(std::size_t{256} << 10);
    QScrollBar& bar = *grid.verticalScrollBar();
    // Sixty screenfuls spread over the whole category (every one would take long under the
    // sanitizers).
    const int step = std::max(bar.pageStep(), bar.maximum() / 60);
    int screens = 0;
    for (int value = 0; value <= bar.maximum() && screens < 2000; value += step) {
      bar.setValue(value);
      grid.viewport()->grab();
      ++screens;
      QVERIFY(pictures.cache().bytes() <= pictures.cache().limit());
    }
    QVERIFY(screens > 20);
    // Each screenful composed at most its own cells: nothing beyond what showed.
    QVERIFY(pictures.composed() - before <=
            static_cast<std::size_t>(screens) *
                static_cast<std::size_t>(firstScreen + grid.columns()));
  }
};

TESS_UI_TEST_MAIN(ObjectsWindowTest)
#include "test_objects_window.moc"
