// The window that grows, the preview and the sprite sheet: what they show (read back from the
// pixels of the grabbed widgets), how they follow the rows, the selection they share with the
// list, and how many decoded images looking through a whole file leaves behind.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "UiTestSupport.h"
#include "bitmap/TBitmap32.h"
#include "image/PNG.h"
#include "sprite/TSpriteFile.h"
#include "sprite/TSpriteRecords.h"
#include "ui/views/SpriteDelegate.h"
#include "ui/views/SpriteListModel.h"
#include "ui/views/SpritePainting.h"
#include "ui/views/SpriteSheetView.h"
#include "ui/windows/TfrmFileDialog.h"
#include "ui/windows/TfrmPreview.h"
#include "ui/windows/TfrmSpriteSheet.h"
#include "ui/windows/ViewPlacement.h"

using tess::PackColor32;
using tess::TColor32;
using tess::TfrmPreview;
using tess::TfrmSpriteSheet;
using tess::TSprite;
using tess::TSpriteSheetView;
using tess::testing::EditorFixture;
using tess::testing::testSpriteColour;

namespace {

QRgb opaque(TColor32 colour) { return static_cast<QRgb>(colour | 0xFF000000u); }

// The test catalog with a third version, "10.98 alpha", whose files keep alpha.
EditorFixture::Options withAlphaVersion() {
  EditorFixture::Options options;
  options.versions.push_back({"10.98 alpha", 0x57BBD603u, true, true});
  return options;
}

bool isChecker(QRgb pixel) {
  return pixel == tess::kCheckerLight.rgb() || pixel == tess::kCheckerDark.rgb();
}

QImage grabCanvas(const TfrmPreview& preview) { return preview.canvas->grab().toImage(); }

// The colour the preview shows at the centre of sprite pixel (x, y).
QRgb shownAt(const TfrmPreview& preview, int x, int y) {
  const int zoom = preview.zoom();
  return grabCanvas(preview).pixel(x * zoom + zoom / 2, y * zoom + zoom / 2);
}

TfrmPreview& openPreview(EditorFixture& f) {
  f.main->Preview1Click();
  return *f.main->previewDialog;
}

TfrmSpriteSheet& openSheet(EditorFixture& f) {
  f.main->SpriteSheet1Click();
  TfrmSpriteSheet& window = *f.main->spriteSheetDialog;
  window.frame()->resize(420, 360);
  QApplication::processEvents();
  return window;
}

void makeCurrent(EditorFixture& f, int row) {
  f.main->SpriteListBox->selectionModel()->setCurrentIndex(f.main->spriteListModel->index(row),
                                                           QItemSelectionModel::NoUpdate);
}

std::vector<int> rowsOf(const QModelIndexList& indexes) {
  std::set<int> rows;
  for (const QModelIndex& index : indexes) rows.insert(index.row());
  return {rows.begin(), rows.end()};
}

std::vector<int> range(int first, int last) {
  std::vector<int> rows;
  for (int row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

void clickCell(TSpriteSheetView& sheet, int row, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {}) {
  const QModelIndex index = sheet.model()->index(row, 0);
  sheet.scrollTo(index);
  QTest::mouseClick(sheet.viewport(), button, modifiers, sheet.visualRect(index).center());
}

void clickRow(QListView& list, int row, Qt::KeyboardModifiers modifiers = {}) {
  const QModelIndex index = list.model()->index(row, 0);
  list.scrollTo(index);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.visualRect(index).center());
}

// A sprite of alternating black and white pixels: any smoothing shows as grey.
void makeChequered(TSprite& sprite) {
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      sprite.editImage()->FBits()[y * 32 + x] =
          (x + y) % 2 ? PackColor32(255, 255, 255, 255) : PackColor32(0, 0, 0, 255);
    }
  }
}

bool blackOrWhite(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y) | 0xFF000000u;
      if (pixel != 0xFF000000u && pixel != 0xFFFFFFFFu) return false;
    }
  }
  return true;
}

// The smallest rectangle of `area` that holds every pixel of `colour`, and how many pixels of
// that colour it holds: where a view really painted a sprite of one colour.
struct Painted {
  QRect bounds;
  int pixels = 0;
};
Painted paintedColour(const QImage& image, const QRect& area, QRgb colour) {
  Painted found;
  const QRect within = area & image.rect();
  for (int y = within.top(); y <= within.bottom(); ++y) {
    for (int x = within.left(); x <= within.right(); ++x) {
      if (image.pixel(x, y) != colour) continue;
      found.bounds |= QRect(x, y, 1, 1);
      ++found.pixels;
    }
  }
  return found;
}

// Checks that the sprite of colour `colour` shows in `cell` as a `side` x `side` square, centred
// across the cell and 4 pixels below its top, with all its pixels but `covered` of that colour.
// The square lands in `where`, when given.
void expectSquareInCell(const QImage& image, const QRect& cell, QRgb colour, int side,
                        int covered = 0, QRect* where = nullptr) {
  const Painted painted = paintedColour(image, cell, colour);
  if (where) *where = painted.bounds;
  QCOMPARE(painted.bounds.size(), QSize(side, side));
  QCOMPARE(painted.pixels, side * side - covered);
  QCOMPARE(painted.bounds.top() - cell.top(), 4);
  const int leftGap = painted.bounds.left() - cell.left();
  const int rightGap = cell.right() - painted.bounds.right();
  QVERIFY2(leftGap >= 0 && rightGap >= 0 && std::abs(leftGap - rightGap) <= 1,
           qPrintable(QStringLiteral("gaps %1 and %2").arg(leftGap).arg(rightGap)));
}

// A paint device that keeps no pixels but writes down what is drawn on it: each image with the
// place it lands (in device coordinates) and its source's centre pixel, and each piece of text.
// A widget rendered into it shows everything its paint event drew, including what a clip would
// hide from a grab.
class DrawingRecorder : public QPaintDevice {
 public:
  struct Image {
    QRectF target;
    QSize size;
    QRgb centre;
  };

  explicit DrawingRecorder(QSize size) : FSize(size), FEngine(std::make_unique<Engine>(*this)) {}
  ~DrawingRecorder() override = default;

  QPaintEngine* paintEngine() const override { return FEngine.get(); }

  std::vector<Image> images;
  std::vector<QString> texts;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return FSize.width();
      case PdmHeight:
        return FSize.height();
      case PdmWidthMM:
        return FSize.width() * 254 / 960;
      case PdmHeightMM:
        return FSize.height() * 254 / 960;
      case PdmNumColors:
        return 0;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return QPaintDevice::metric(metric);
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(DrawingRecorder& recorder)
        : QPaintEngine(QPaintEngine::AllFeatures), FRecorder(recorder) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & QPaintEngine::DirtyTransform) FTransform = state.transform();
    }
    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags) override {
      const QPoint centre = source.center().toPoint();
      FRecorder.images.push_back({FTransform.mapRect(target), image.size(),
                                  image.valid(centre) ? image.pixel(centre) : QRgb{0}});
    }
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override {
      drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }
    void drawTextItem(const QPointF&, const QTextItem& item) override {
      FRecorder.texts.push_back(item.text());
    }
    // Fills, frames and lines leave no record.
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}

   private:
    DrawingRecorder& FRecorder;
    QTransform FTransform;
  };

  QSize FSize;
  std::unique_ptr<Engine> FEngine;
};

// Counts the reports of a load and grabs the preview at the first one.
struct LoadProbe {
  TfrmPreview* preview = nullptr;
  int reports = 0;
  QString textDuringLoad;
  bool blankDuringLoad = false;
  void loaded(std::int32_t, std::int32_t) {
    if (reports++ != 0) return;
    textDuringLoad = preview->lblSprite->text();
    const QImage image = grabCanvas(*preview);
    blankDuringLoad = !isChecker(image.pixel(4, 4)) &&
                      image.pixel(4, 4) != opaque(testSpriteColour(1)) &&
                      preview->sprite() == nullptr;
  }
};

// What a walk through a view one screenful at a time saw: the images it painted, held weakly so
// that whoever else keeps one shows, and what the cache of decoded images held after the first.
struct ScreenfulWalk {
  explicit ScreenfulWalk(const tess::TSpriteRecords& cache) : records(cache) {}

  const tess::TSpriteRecords& records;
  std::vector<std::weak_ptr<const tess::TBitmap32>> painted;
  std::set<std::int32_t> paintedIds;
  // What the cache held right after the first screenful was painted.
  std::size_t cachedAfterFirst = 0;
  int screens = 0;
};

// The rows whose places reach into `view`'s viewport, in order.
std::vector<int> rowsInView(const QAbstractItemView& view) {
  const QRect shown = view.viewport()->rect();
  std::vector<int> rows;
  for (int row = view.indexAt(QPoint(0, 0)).row(); row >= 0 && row < view.model()->rowCount();
       ++row) {
    if (!view.visualRect(view.model()->index(row, 0)).intersects(shown)) break;
    rows.push_back(row);
  }
  return rows;
}

// Paints `view` afresh as the screen would, and checks that the cache stays within its bound
// and that every unselected sprite with a picture that shows whole shows its own colour over
// 32 x 32 pixels.
void paintScreenful(QAbstractItemView& view, ScreenfulWalk& walk) {
  const QImage image = view.viewport()->grab().toImage();
  const std::size_t cached = walk.records.cachedBytes();
  QVERIFY2(cached <= walk.records.cacheLimit(), qPrintable(QString::number(cached)));
  if (walk.screens++ == 0) walk.cachedAfterFirst = cached;
  const QRect shown = view.viewport()->rect();
  for (const int row : rowsInView(view)) {
    const QModelIndex index = view.model()->index(row, 0);
    const TSprite* sprite = tess::spriteOf(index);
    if (!sprite || sprite->isDUmmy) continue;
    // The paint just asked for it, so this is the image it was given, still in the cache.
    walk.painted.push_back(sprite->image());
    walk.paintedIds.insert(sprite->ID());
    const QRect place = view.visualRect(index);
    if (!shown.contains(place) || view.selectionModel()->isSelected(index)) continue;
    QCOMPARE(paintedColour(image, place, opaque(testSpriteColour(sprite->ID()))).pixels, 1024);
  }
}

// How many sprites with a picture `view` shows now.
std::size_t picturesInView(const QAbstractItemView& view) {
  const std::vector<int> rows = rowsInView(view);
  return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](int row) {
    const TSprite* sprite = tess::spriteOf(view.model()->index(row, 0));
    return sprite && !sprite->isDUmmy;
  }));
}

}  // namespace

class ViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void windowOpensAtItsSizeAndGrowsWithTheListAtTheRight() {
    EditorFixture f;
    QWidget* client = f.main->centralWidget();
    QCOMPARE(client->size(), QSize(662, 487));
    QCOMPARE(f.main->SpriteListBox->geometry(), QRect(479, 35, 175, 444));
    QVERIFY(f.main->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    f.main->resize(f.main->width() + 300, f.main->height() + 200);
    QTRY_COMPARE(client->size(), QSize(962, 687));
    const struct {
      QWidget* control;
      QRect expected;
    } table[] = {
        {f.main->SpriteListBox, QRect(779, 35, 175, 644)},
        {f.main->edt_search, QRect(779, 8, 130, 21)},
        {f.main->btn_search, QRect(915, 8, 39, 21)},
        {f.main->lbl_search, QRect(779, 8, 66, 13)},
        {f.main->childArea, QRect(0, 0, 962, 687)},
        {f.main->background, QRect(0, 0, 962, 687)},
    };
    for (const auto& row : table) QCOMPARE(row.control->geometry(), row.expected);

    // Never smaller than the design, so nothing is cut off.
    f.main->resize(300, 200);
    QTRY_COMPARE(client->size(), QSize(662, 487));
    QCOMPARE(f.main->SpriteListBox->geometry(), QRect(479, 35, 175, 444));
  }

  void viewMenuShowsOneOfEachWithItsShortcut() {
    EditorFixture f;
    QCOMPARE(f.main->Preview1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    QCOMPARE(f.main->SpriteSheet1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    f.main->Preview1->trigger();
    f.main->Preview1->trigger();
    f.main->SpriteSheet1->trigger();
    f.main->SpriteSheet1->trigger();
    QCOMPARE(f.main->childArea->subWindowList().size(), 2);
    QVERIFY(f.main->previewDialog && f.main->spriteSheetDialog);
    QVERIFY(f.main->previewDialog->closeWindow());
    QVERIFY(f.main->spriteSheetDialog->closeWindow());
    QVERIFY(!f.main->previewDialog && !f.main->spriteSheetDialog);
    QTRY_COMPARE(f.main->childArea->subWindowList().size(), 0);
  }

  void previewFollowsTheFocusRow() {
    EditorFixture f;
    TfrmPreview& preview = openPreview(f);
    QCOMPARE(preview.lblSprite->text(), QString());  // no file
    QVERIFY(f.openTestFile(20));
    QCOMPARE(preview.lblSprite->text(), QString());  // no focus row yet

    clickRow(*f.main->SpriteListBox, 2);
    QCOMPARE(preview.lblSprite->text(), QString("ID 3"));
    QCOMPARE(shownAt(preview, 10, 10), opaque(testSpriteColour(3)));

    QTest::keyClick(f.main->SpriteListBox, Qt::Key_Down);
    QCOMPARE(preview.lblSprite->text(), QString("ID 4"));
    QCOMPARE(shownAt(preview, 0, 0), opaque(testSpriteColour(4)));

    f.main->edt_search->setText("9");
    f.main->btn_searchClick();
    QCOMPARE(preview.lblSprite->text(), QString("ID 9"));

    makeCurrent(f, 4);  // ID 5 is empty
    QCOMPARE(preview.lblSprite->text(), QString("ID 5, empty"));
    QVERIFY(isChecker(shownAt(preview, 3, 3)));
  }

  void previewFollowsEditsUndoNewAndOpen() {
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    TfrmPreview& preview = openPreview(f);
    clickRow(*f.main->SpriteListBox, 1);  // ID 2, selected and current
    QCOMPARE(shownAt(preview, 5, 5), opaque(testSpriteColour(2)));

    f.main->Clear1Click();
    QCOMPARE(preview.lblSprite->text(), QString("ID 2, cleared"));
    QVERIFY(isChecker(shownAt(preview, 5, 5)));

    f.main->Undo1Click();
    QCOMPARE(preview.lblSprite->text(), QString("ID 2"));
    QCOMPARE(shownAt(preview, 5, 5), opaque(testSpriteColour(2)));

    f.main->Redo1Click();
    QCOMPARE(preview.lblSprite->text(), QString("ID 2, cleared"));

    // Another file: the old sprite is not shown while it loads nor after.
    LoadProbe probe;
    probe.preview = &preview;
    f.core.spriteFile.onLoadSprite.push_back(tess::TonLoadSprite(&probe, &LoadProbe::loaded));
    QVERIFY(f.openTestFile(12, 0, "other.spr"));
    tess::removeListener(f.core.spriteFile.onLoadSprite,
                         tess::TonLoadSprite(&probe, &LoadProbe::loaded));
    QVERIFY(probe.reports > 0);
    QCOMPARE(probe.textDuringLoad, QString());
    QVERIFY(probe.blankDuringLoad);
    QCOMPARE(preview.lblSprite->text(), QString());
    makeCurrent(f, 11);
    QCOMPARE(preview.lblSprite->text(), QString("ID 12"));
    QCOMPARE(shownAt(preview, 31, 31), opaque(testSpriteColour(12)));

    f.newFile();
    QCOMPARE(preview.lblSprite->text(), QString());
    QVERIFY(preview.sprite() == nullptr);
  }

  void previewShowsTheOpenFileAgainAfterAFailedOpen() {
    EditorFixture f;
    QVERIFY(f.openTestFile(10));
    TfrmPreview& preview = openPreview(f);
    makeCurrent(f, 1);
    const QString brokenPath = f.path("broken.spr");
    QVERIFY(
        tess::testing::writeSprFile(brokenPath, tess::testing::makeTestSprites(400),
                                    static_cast<std::uint32_t>(f.core.versions[0].spriteSignature),
                                    f.core.versions[0].sprite32));
    QFile broken(brokenPath);
    QVERIFY(broken.resize(broken.size() / 2));

    LoadProbe probe;
    probe.preview = &preview;
    f.core.spriteFile.onLoadSprite.push_back(tess::TonLoadSprite(&probe, &LoadProbe::loaded));
    QVERIFY(!f.openFile(brokenPath));
    tess::removeListener(f.core.spriteFile.onLoadSprite,
                         tess::TonLoadSprite(&probe, &LoadProbe::loaded));
    QVERIFY(probe.reports > 1);  // the load had started before it failed
    QVERIFY(probe.blankDuringLoad);
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t(10));
    // At once, as the load ends: no event loop has run since.
    QCOMPARE(preview.lblSprite->text(), QString("ID 2"));
    QCOMPARE(shownAt(preview, 0, 0), opaque(testSpriteColour(2)));
  }

  // The pixel under the mouse, and in a file without alpha also the value a save stores when
  // that differs.
  void previewShowsThePixelUnderTheMouse_data() {
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QString>("text");
    QTest::newRow("with alpha") << true << "x 3, y 5: ARGB 80102030";
    QTest::newRow("without alpha") << false << "x 3, y 5: ARGB 80102030, saved as FF102030";
  }
  void previewShowsThePixelUnderTheMouse() {
    QFETCH(bool, alpha);
    QFETCH(QString, text);
    EditorFixture f(withAlphaVersion());
    QVERIFY(f.openTestFile(3, alpha ? 2 : 0));
    TfrmPreview& preview = openPreview(f);
    preview.setZoom(8);
    makeCurrent(f, 0);
    TSprite& sprite = *f.core.spriteFile.Sprites[0];
    sprite.editImage()->FBits()[5 * 32 + 3] = PackColor32(0x10, 0x20, 0x30, 0x80);
    QTest::mouseMove(preview.canvas, QPoint(3 * 8 + 2, 5 * 8 + 7));
    QTRY_COMPARE(preview.lblPixel->text(), text);
    // Fully transparent and opaque pixels are stored as they are.
    QTest::mouseMove(preview.canvas, QPoint(4 * 8 + 2, 5 * 8 + 7));
    QTRY_VERIFY(!preview.lblPixel->text().contains(QStringLiteral("saved")));
    QCOMPARE(tess::previewPixelText(0, 31, 0x00FFFFFFu), QString("x 0, y 31: ARGB 00FFFFFF"));
    QCOMPARE(tess::previewPixelText(0, 31, 0x00FFFFFFu, 0x00FFFFFFu),
             QString("x 0, y 31: ARGB 00FFFFFF"));
  }

  void zoomStaysWithinItsBounds() {
    EditorFixture f;
    QVERIFY(f.openTestFile(3));
    TfrmPreview& preview = openPreview(f);
    const struct {
      int asked;
      int got;
    } table[] = {{0, 1}, {-5, 1}, {1, 1}, {4, 4}, {16, 16}, {17, 16}, {1000, 16}};
    for (const auto& row : table) {
      preview.setZoom(row.asked);
      QCOMPARE(preview.zoom(), row.got);
      QCOMPARE(preview.zoomBox->value(), row.got);
      QCOMPARE(preview.canvas->size(), QSize(32 * row.got, 32 * row.got));
      QCOMPARE(preview.gridBox->isEnabled(), row.got >= 4);
    }

    preview.setZoom(16);
    QTest::keyClick(&preview, Qt::Key_Plus);
    QCOMPARE(preview.zoom(), 16);
    QTest::keyClick(&preview, Qt::Key_Minus);
    QCOMPARE(preview.zoom(), 15);
    preview.setZoom(1);
    QTest::keyClick(&preview, Qt::Key_Minus);
    QCOMPARE(preview.zoom(), 1);

    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
      const QPointF at(4, 4);
      QWheelEvent event(at, preview.canvas->mapToGlobal(at), QPoint(), QPoint(0, delta),
                        Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
      QApplication::sendEvent(preview.canvas, &event);
    };
    wheel(120, Qt::ControlModifier);
    QCOMPARE(preview.zoom(), 2);
    wheel(120, Qt::NoModifier);  // without Ctrl the wheel scrolls
    QCOMPARE(preview.zoom(), 2);
    wheel(-120, Qt::ControlModifier);
    wheel(-120, Qt::ControlModifier);
    QCOMPARE(preview.zoom(), 1);

    preview.zoomBox->setValue(6);
    QCOMPARE(preview.zoom(), 6);
  }

  // A half-transparent pixel is blended over the checkerboard where the file keeps alpha; where
  // it does not, it shows opaque, as a save stores it.
  void checkerboardUnderTransparencyExactColourUnderOpaque_data() {
    QTest::addColumn<bool>("alpha");
    QTest::newRow("with alpha") << true;
    QTest::newRow("without alpha") << false;
  }
  void checkerboardUnderTransparencyExactColourUnderOpaque() {
    QFETCH(bool, alpha);
    EditorFixture f(withAlphaVersion());
    QVERIFY(f.openTestFile(3, alpha ? 2 : 0));
    TfrmPreview& preview = openPreview(f);
    makeCurrent(f, 0);
    TSprite& sprite = *f.core.spriteFile.Sprites[0];
    const TColor32 solid = PackColor32(0x12, 0x9A, 0xEF, 0xFF);
    sprite.editImage()->FBits()[0] = PackColor32(0, 0, 0, 0);  // black, fully transparent
    sprite.editImage()->FBits()[1] = solid;
    sprite.editImage()->FBits()[2] = PackColor32(255, 0, 0, 128);  // half-transparent red
    for (const int zoom : {1, 8}) {
      preview.setZoom(zoom);
      const QImage image = grabCanvas(preview);
      // Every device pixel of the block, not just its centre.
      for (int dy = 0; dy < zoom; ++dy) {
        for (int dx = 0; dx < zoom; ++dx) {
          QVERIFY2(isChecker(image.pixel(dx, dy)), qPrintable(QString::number(zoom)));
          QCOMPARE(image.pixel(zoom + dx, dy), opaque(solid));
        }
      }
      const QColor half = image.pixelColor(2 * zoom, 0);
      if (alpha) {
        QVERIFY(half.red() > 200 && half.green() > 60 && half.green() < 140);
      } else {
        QCOMPARE(half.rgb(), qRgb(255, 0, 0));
      }
    }
  }

  // In a file without alpha an image just added keeps its partial alpha until a save makes
  // every pixel whose alpha is not 0 opaque. The preview and the sheet show it as the file will
  // hold it: what they show of the added sprite before the save is what they show of it once
  // the saved file is opened again. Where the file keeps alpha, both show the alpha as it is.
  void viewsShowAnAddedImageAsTheFileWillHoldIt_data() {
    QTest::addColumn<bool>("alpha");
    QTest::newRow("without alpha") << false;
    QTest::newRow("with alpha") << true;
  }
  void viewsShowAnAddedImageAsTheFileWillHoldIt() {
    QFETCH(bool, alpha);
    EditorFixture f(withAlphaVersion());
    const int version = alpha ? 2 : 0;
    QVERIFY(f.openTestFile(10, version));
    // Green with a half-transparent square in the middle, as a PNG with alpha.
    tess::TBitmap32 picture;
    picture.SetSizeAndFill(32, 32, PackColor32(40, 200, 40, 255));
    for (int y = 8; y < 24; ++y) {
      for (int x = 8; x < 24; ++x) picture.FBits()[y * 32 + x] = PackColor32(40, 200, 40, 128);
    }
    const QString png = f.path("half.png");
    QVERIFY(tess::savePngFile(picture, png.toStdString()));
    f.chooser.openAnswers.push_back({{png}});
    f.main->Add2Click();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{11});
    const QRgb stored = opaque(f.core.spriteFile.Sprites[10]->image()->GetPixel(15, 15));

    TfrmPreview& preview = openPreview(f);
    TfrmSpriteSheet& sheetWindow = openSheet(f);
    TSpriteSheetView& sheet = *sheetWindow.sheet;
    const auto shown = [&](QImage& previewImage, QImage& sheetSquare) {
      makeCurrent(f, 10);
      previewImage = grabCanvas(preview);
      const QModelIndex cell = sheet.model()->index(10, 0);
      sheet.scrollTo(cell);
      const QRect place = sheet.visualRect(cell);
      const QRect square(place.left() + (place.width() - 32) / 2, place.top() + 4, 32, 32);
      sheetSquare = sheet.viewport()->grab().toImage().copy(square);
    };
    QImage previewBefore;
    QImage sheetBefore;
    shown(previewBefore, sheetBefore);
    const QRgb previewCentre = shownAt(preview, 15, 15);
    if (alpha) {
      // Blended over the checkerboard: not the colour a file without alpha would store.
      QVERIFY(previewCentre != stored);
      QVERIFY(sheetBefore.pixel(15, 15) != stored);
    } else {
      QCOMPARE(previewCentre, stored);
      QCOMPARE(sheetBefore.pixel(15, 15), stored);
    }
    QCOMPARE(sheetBefore.pixel(2, 2), qRgb(40, 200, 40));

    // Saved through the save window, and opened again through the open window.
    const QString saved = f.path("saved.spr");
    f.main->Save1Click();
    tess::TfrmFileDialog& dialog = *f.main->dialog;
    dialog.edtSpr->setText(saved);
    dialog.cmbVersion->setCurrentIndex(version);
    QTest::mouseClick(dialog.btnExecute, Qt::LeftButton);
    QVERIFY(!f.core.unsavedChanges);
    QImage previewSaved;
    QImage sheetSaved;
    shown(previewSaved, sheetSaved);
    QCOMPARE(previewSaved, previewBefore);
    QCOMPARE(sheetSaved, sheetBefore);

    f.main->Open1Click();
    dialog.edtSpr->setText(saved);
    dialog.cmbVersion->setCurrentIndex(version + 1);
    QTest::mouseClick(dialog.btnExecute, Qt::LeftButton);
    QVERIFY(f.host.messages.empty());
    QCOMPARE(f.core.currentFileName, saved.toStdString());
    QImage previewOpened;
    QImage sheetOpened;
    shown(previewOpened, sheetOpened);
    QCOMPARE(previewOpened, previewBefore);
    QCOMPARE(sheetOpened, sheetBefore);
  }

  void paintingStaysSharpAtAFractionalScale() {
    EditorFixture f;
    QVERIFY(f.openTestFile(3));
    TSprite& sprite = *f.core.spriteFile.Sprites[0];
    makeChequered(sprite);

    QImage row(QSize(175, 32) * 3 / 2, QImage::Format_ARGB32);
    row.setDevicePixelRatio(1.5);
    row.fill(Qt::white);
    {
      QPainter painter(&row);
      QStyleOptionViewItem option;
      option.rect = QRect(0, 0, 175, 32);
      option.font = f.main->font();
      option.palette = f.main->palette();
      tess::paintSpriteRow(painter, option, &sprite);
    }
    QVERIFY(blackOrWhite(row, QRect(0, 0, 48, 48)));

    TfrmPreview& preview = openPreview(f);
    makeCurrent(f, 0);
    for (const int zoom : {1, 3}) {
      preview.setZoom(zoom);
      QImage image(preview.canvas->size() * 3 / 2, QImage::Format_ARGB32);
      image.setDevicePixelRatio(1.5);
      preview.canvas->render(&image);
      QVERIFY(blackOrWhite(image, QRect(QPoint(0, 0), image.size())));
    }
  }

  void sheetShowsCellsInIdOrderOverTheCheckerboard() {
    EditorFixture f;
    QVERIFY(f.openTestFile(30));
    TfrmSpriteSheet& window = openSheet(f);
    TSpriteSheetView& sheet = *window.sheet;
    QVERIFY(sheet.columns() > 1);
    f.core.spriteFile.Sprites[1]->editImage()->FBits()[0] = PackColor32(0, 0, 0, 0);
    for (const int zoom : {1, 2, 4}) {
      window.zoomBox->setCurrentIndex(window.zoomBox->findData(zoom));
      QCOMPARE(sheet.cellZoom(), zoom);
      const QImage image = sheet.viewport()->grab().toImage();
      const int side = 32 * zoom;
      const int cols = sheet.columns();
      const QSize cell = sheet.visualRect(sheet.model()->index(0, 0)).size();
      QVERIFY(cell.width() >= side + 8 && cell.height() > side + 4);
      // As many columns as fit: the last of a line ends inside the viewport, one more would not.
      const QRect lineEnd = sheet.visualRect(sheet.model()->index(cols - 1, 0));
      QVERIFY(lineEnd.right() < sheet.viewport()->width());
      QVERIFY(lineEnd.right() + cell.width() >= sheet.viewport()->width());
      // The cells tile the view in row order: the second beside the first, the next line below.
      const struct {
        int row;
        QPoint topLeft;
        int covered;  // sprite pixels the checkerboard shows through
      } cells[] = {
          {0, QPoint(0, 0), 0},
          {1, QPoint(cell.width(), 0), zoom * zoom},
          {cols, QPoint(0, cell.height()), 0},
      };
      for (const auto& expected : cells) {
        const QRect place = sheet.visualRect(sheet.model()->index(expected.row, 0));
        QCOMPARE(place, QRect(expected.topLeft, cell));
        QRect square;
        expectSquareInCell(image, place, opaque(testSpriteColour(expected.row + 1)), side,
                           expected.covered, &square);
        if (QTest::currentTestFailed()) return;
        // ID 2's transparent first pixel shows the checkerboard at the square's corner.
        if (expected.covered) QVERIFY(isChecker(image.pixel(square.topLeft())));
      }
      // ID 5 is empty: a frame with nothing inside.
      const QRect empty = sheet.visualRect(sheet.model()->index(4, 0));
      if (empty.bottom() < image.height()) {
        const QPoint inside = empty.topLeft() + QPoint(empty.width() / 2, 4 + side / 2);
        QCOMPARE(image.pixel(inside), sheet.palette().color(QPalette::Base).rgb());
      }
    }
  }

  void sheetAndListShareOneSelection() {
    EditorFixture f;
    QVERIFY(f.openTestFile(60));
    TfrmSpriteSheet& window = openSheet(f);
    TSpriteSheetView& sheet = *window.sheet;
    QListView& list = *f.main->SpriteListBox;
    QCOMPARE(sheet.selectionModel(), list.selectionModel());
    const int cols = sheet.columns();
    QVERIFY(cols > 1);

    // Click, then shift-click up and to the left: a range in ID order, not a rectangle.
    clickCell(sheet, cols + 3);
    clickCell(sheet, 1, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(f.main->getSelectedItems(), range(1, cols + 3));
    QCOMPARE(rowsOf(list.selectionModel()->selectedIndexes()), range(1, cols + 3));
    QCOMPARE(list.currentIndex().row(), 1);

    clickCell(sheet, 2 * cols, Qt::LeftButton, Qt::ControlModifier);
    std::vector<int> expected = range(1, cols + 3);
    expected.push_back(2 * cols);
    QCOMPARE(f.main->getSelectedItems(), expected);

    clickRow(list, 5);
    clickRow(list, 8, Qt::ShiftModifier);
    QCOMPARE(rowsOf(sheet.selectionModel()->selectedIndexes()), range(5, 8));
    QCOMPARE(sheet.currentIndex().row(), 8);

    // The File menu works on the shared selection.
    clickCell(sheet, 10);
    clickCell(sheet, 11, Qt::LeftButton, Qt::ShiftModifier);
    f.main->Clear1Click();
    for (int row = 0; row < 60; ++row) {
      const bool cleared = row == 10 || row == 11;
      QCOMPARE(f.core.spriteFile.Sprites[static_cast<std::size_t>(row)]->isDUmmy,
               cleared || (row + 1) % 5 == 0);
    }
  }

  void sheetContextMenuClearsTheCellUnderTheRightPress() {
    EditorFixture f;
    QVERIFY(f.openTestFile(40));
    TfrmSpriteSheet& window = openSheet(f);
    TSpriteSheetView& sheet = *window.sheet;
    clickCell(sheet, 2);  // selected; the right press must not change that
    QTest::mousePress(sheet.viewport(), Qt::RightButton, {},
                      sheet.visualRect(sheet.model()->index(6, 0)).center());
    QCOMPARE(f.main->itemIndex, 6);
    QCOMPARE(f.main->getSelectedItems(), std::vector<int>{2});
    QTest::mouseRelease(sheet.viewport(), Qt::RightButton, {},
                        sheet.visualRect(sheet.model()->index(6, 0)).center());
    emit sheet.customContextMenuRequested(sheet.visualRect(sheet.model()->index(6, 0)).center());
    QTRY_VERIFY(f.main->PopupMenu1->isVisible());
    f.main->Clear2->trigger();
    f.main->PopupMenu1->close();
    for (int row = 0; row < 10; ++row) {
      const TSprite& sprite = *f.core.spriteFile.Sprites[static_cast<std::size_t>(row)];
      QCOMPARE(sprite.isDUmmy, row == 6 || (row + 1) % 5 == 0);
    }
    // A left press leaves the context menu no row, as on the list.
    clickCell(sheet, 3);
    QCOMPARE(f.main->itemIndex, -1);
  }

  void sheetBuildsNothingPerSpriteAndPaintsOnlyWhatShows() {
    EditorFixture f;
    QVERIFY(f.openTestFile(2000));
    TfrmSpriteSheet& window = openSheet(f);
    TSpriteSheetView& sheet = *window.sheet;
    sheet.scrollTo(sheet.model()->index(1998, 0));
    QApplication::processEvents();
    const QRect last = sheet.visualRect(sheet.model()->index(1998, 0));
    QVERIFY(sheet.viewport()->rect().contains(last));
    const QImage image = sheet.viewport()->grab().toImage();
    expectSquareInCell(image, last, opaque(testSpriteColour(1999)), 32);

    // The rows whose cells reach into the viewport, found by asking for every row's place.
    const QRect shown = sheet.viewport()->rect();
    std::vector<int> visible;
    for (int row = 0; row < 2000; ++row) {
      if (sheet.visualRect(sheet.model()->index(row, 0)).intersects(shown)) visible.push_back(row);
    }
    QVERIFY(visible.size() > std::size_t(sheet.columns()));
    QVERIFY(visible.size() < 200);

    // A whole repaint draws the ID and the image of each of those sprites once (every fifth is
    // empty and has only its ID), and nothing of the sprites out of view.
    DrawingRecorder whole(shown.size());
    sheet.viewport()->render(&whole);
    std::vector<QString> expectedIds;
    std::size_t withImage = 0;
    for (const int row : visible) {
      expectedIds.push_back(QString::number(row + 1));
      if ((row + 1) % 5 != 0) ++withImage;
    }
    std::vector<QString> drawnIds = whole.texts;
    std::sort(drawnIds.begin(), drawnIds.end());
    std::sort(expectedIds.begin(), expectedIds.end());
    QCOMPARE(drawnIds, expectedIds);
    QCOMPARE(whole.images.size(), withImage);
    std::set<int> imaged;
    for (const auto& drawn : whole.images) {
      QCOMPARE(drawn.size, QSize(32, 32));
      const auto owner = std::find_if(visible.begin(), visible.end(), [&](int row) {
        return drawn.centre == opaque(testSpriteColour(row + 1));
      });
      QVERIFY(owner != visible.end());
      QVERIFY(imaged.insert(*owner).second);
      const QRect cell = sheet.visualRect(sheet.model()->index(*owner, 0));
      QVERIFY(QRectF(cell).contains(drawn.target));
      QCOMPARE(drawn.target.size(), QSizeF(32, 32));
    }

    // Repainting one cell draws that sprite alone.
    DrawingRecorder one(shown.size());
    sheet.viewport()->render(&one, QPoint(), QRegion(last));
    QCOMPARE(one.texts, std::vector<QString>{QStringLiteral("1999")});
    QCOMPARE(one.images.size(), std::size_t{1});
    QCOMPARE(one.images[0].centre, opaque(testSpriteColour(1999)));

    clickCell(sheet, 1998);
    QTest::keyClick(&sheet, Qt::Key_Home);
    QCOMPARE(sheet.currentIndex().row(), 0);
    QCOMPARE(sheet.verticalScrollBar()->value(), 0);
    QTest::keyClick(&sheet, Qt::Key_End);
    QCOMPARE(sheet.currentIndex().row(), 1999);
    QVERIFY(sheet.viewport()->rect().contains(sheet.visualRect(sheet.currentIndex())));
    QTest::keyClick(&sheet, Qt::Key_Up);
    QCOMPARE(sheet.currentIndex().row(), 1999 - sheet.columns());
  }

  // Looking through a whole file in the list and then in the sheet decodes the pictures as they
  // come into view, through the cache, which never holds more than its bound; the views keep
  // none of the images they painted.
  void scrollingThroughTheWholeFileKeepsTheDecodedImagesWithinTheBound() {
    EditorFixture f;
    constexpr int kSprites = 3000;
    constexpr std::size_t kPictures = kSprites - kSprites / 5;
    QVERIFY(f.openTestFile(kSprites));
    tess::TSpriteRecords& records = *f.core.spriteFile.records();
    // About 120 images: a screenful of either view fits, the pictures of the file do not.
    constexpr std::size_t kLimit = std::size_t{512} << 10;
    const auto forget = [&] {
      records.setCacheLimit(0);
      records.setCacheLimit(kLimit);
    };
    forget();
    const std::size_t entry = [&] {
      const auto held = f.core.spriteFile.Sprites[0]->image();
      return records.cachedBytes();
    }();
    QVERIFY(entry >= 4096);
    QVERIFY(kPictures * entry > 10 * kLimit);

    // The list, a page at a time by key from the first row to the last.
    QListView& list = *f.main->SpriteListBox;
    const int lastRow = list.model()->rowCount() - 1;
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Home);
    forget();
    ScreenfulWalk listWalk(records);
    paintScreenful(list, listWalk);
    if (QTest::currentTestFailed()) return;
    // The first screenful decoded exactly the pictures it shows.
    QCOMPARE(listWalk.cachedAfterFirst, picturesInView(list) * entry);
    while (list.currentIndex().row() < lastRow && listWalk.screens <= lastRow) {
      QTest::keyClick(&list, Qt::Key_PageDown);
      paintScreenful(list, listWalk);
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(list.currentIndex().row(), lastRow);
    QCOMPARE(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    QCOMPARE(listWalk.paintedIds.size(), kPictures);
    QVERIFY(records.cachedBytes() <= records.cacheLimit());
    QVERIFY(records.cachedBytes() > kLimit / 2);

    // The sheet, a page at a time on its scroll bar from the first cell to the last.
    TSpriteSheetView& sheet = *openSheet(f).sheet;
    QScrollBar& bar = *sheet.verticalScrollBar();
    bar.triggerAction(QAbstractSlider::SliderToMinimum);
    forget();
    ScreenfulWalk sheetWalk(records);
    paintScreenful(sheet, sheetWalk);
    if (QTest::currentTestFailed()) return;
    QVERIFY(picturesInView(sheet) > picturesInView(list));
    QCOMPARE(sheetWalk.cachedAfterFirst, picturesInView(sheet) * entry);
    while (bar.value() < bar.maximum() && sheetWalk.screens <= lastRow) {
      bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
      paintScreenful(sheet, sheetWalk);
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(rowsInView(sheet).back(), lastRow);
    QCOMPARE(sheetWalk.paintedIds.size(), kPictures);
    QVERIFY(records.cachedBytes() <= records.cacheLimit());
    QVERIFY(records.cachedBytes() > kLimit / 2);

    // Once the cache lets its images go, none of those painted lives on.
    records.setCacheLimit(0);
    for (const ScreenfulWalk* walk : {&listWalk, &sheetWalk}) {
      QCOMPARE(std::count_if(walk->painted.begin(), walk->painted.end(),
                             [](const auto& image) { return !image.expired(); }),
               std::ptrdiff_t{0});
    }
  }

  // The sheet fills the free area left of the list; the preview opens at 8x in a column at its
  // right, as high as the area, and the sheet makes room for it even at the window's design
  // size: neither covers the other. A view that closes leaves its room to the other; one the
  // user moved comes back where it was left.
  void viewsOpenWhereTheyCanBeUsedAndRememberTheirPlace() {
    EditorFixture f;
    QVERIFY(f.openTestFile(50));
    const QRect list = f.main->SpriteListBox->geometry();
    const QRect free = f.main->freeViewArea();
    f.main->SpriteSheet1Click();
    QWidget* sheet = f.main->spriteSheetDialog->frame();
    QCOMPARE(sheet->geometry(), free);
    QCOMPARE(sheet->geometry().right(), list.left() - 1 - tess::kViewGap);
    QCOMPARE(sheet->geometry().height(), f.main->childArea->height());

    f.main->Preview1Click();
    QWidget* preview = f.main->previewDialog->frame();
    QCOMPARE(f.main->previewDialog->zoom(), 8);
    QCOMPARE(preview->geometry().topRight(), free.topRight());
    QCOMPARE(preview->geometry().height(), free.height());
    QCOMPARE(sheet->geometry().topLeft(), free.topLeft());
    QCOMPARE(sheet->geometry().height(), free.height());
    QCOMPARE(sheet->geometry().right() + 1 + tess::kViewGap, preview->geometry().left());
    QVERIFY(f.main->spriteSheetDialog->sheet->columns() >= 2);
    // The sprite shows whole at 8x.
    QApplication::processEvents();
    QVERIFY(!f.main->previewDialog->scroller->horizontalScrollBar()->isVisible());
    QVERIFY(!f.main->previewDialog->scroller->verticalScrollBar()->isVisible());

    // The preview closed, the sheet takes the whole area; opened again, it makes room again.
    QVERIFY(f.main->previewDialog->closeWindow());
    QCOMPARE(sheet->geometry(), free);
    f.main->Preview1Click();
    preview = f.main->previewDialog->frame();
    QCOMPARE(sheet->geometry().right() + 1 + tess::kViewGap, preview->geometry().left());
    // The sheet closed, the preview keeps its column.
    QVERIFY(f.main->spriteSheetDialog->closeWindow());
    QCOMPARE(preview->geometry().topRight(), free.topRight());
    QCOMPARE(preview->geometry().height(), free.height());

    // Moved and sized by the user, closed and opened again: where the user left it.
    preview->setGeometry(40, 50, 300, 320);
    QVERIFY(f.main->previewDialog->closeWindow());
    QApplication::processEvents();
    f.main->Preview1Click();
    QCOMPARE(f.main->previewDialog->frame()->geometry(), QRect(40, 50, 300, 320));
  }

  // Growing the window and shrinking it again leaves no child window under the list or with its
  // title bar out of reach.
  void childWindowsStayReachableAfterTheWindowShrinks() {
    EditorFixture f;
    QVERIFY(f.openTestFile(50));
    f.main->Preview1Click();
    f.main->SpriteSheet1Click();
    f.main->Open1Click();
    f.main->showMaximized();
    f.main->resize(f.main->width() + 700, f.main->height() + 500);
    QTRY_VERIFY(f.main->centralWidget()->width() >= 662 + 700);
    QApplication::processEvents();
    // The user spreads the windows over the larger area, far right and far down.
    const QRect grown = f.main->freeViewArea();
    f.main->previewDialog->frame()->move(grown.right() - f.main->previewDialog->frame()->width(),
                                         grown.bottom() - 40);
    f.main->spriteSheetDialog->frame()->move(grown.right() - 300, 200);
    f.main->dialog->frame()->move(grown.right() - 430, grown.bottom() - 30);

    f.main->showNormal();
    f.main->resize(300, 200);
    QTRY_COMPARE(f.main->centralWidget()->size(), QSize(662, 487));
    QApplication::processEvents();
    const QRect list = f.main->SpriteListBox->geometry();
    const int title = f.main->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (QMdiSubWindow* sub : f.main->childArea->subWindowList()) {
      const QRect frame = sub->geometry();
      QVERIFY2(frame.right() < list.left(), qPrintable(sub->windowTitle()));
      QVERIFY2(frame.left() >= 0 && frame.top() >= 0, qPrintable(sub->windowTitle()));
      QVERIFY2(frame.top() + title <= f.main->childArea->height(), qPrintable(sub->windowTitle()));
    }
  }

  // Resizing the sheet changes its columns; the first sprite in view stays in view.
  void resizingTheSheetKeepsTheFirstSpriteInView() {
    EditorFixture f;
    QVERIFY(f.openTestFile(3000));
    TfrmSpriteSheet& window = openSheet(f);
    TSpriteSheetView& sheet = *window.sheet;
    sheet.scrollTo(sheet.model()->index(1200, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const int first = sheet.indexAt(QPoint(1, 1)).row();
    QVERIFY(first > 1000);
    for (const int width : {260, 600, 340}) {
      window.frame()->resize(width, 360);
      QApplication::processEvents();
      const QRect cell = sheet.visualRect(sheet.model()->index(first, 0));
      QVERIFY2(sheet.viewport()->rect().intersects(cell), qPrintable(QString::number(width)));
    }
  }
};

TESS_UI_TEST_MAIN(ViewsTest)
#include "test_views.moc"
