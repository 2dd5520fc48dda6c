// Clone copies exactly: a picture with partly transparent pixels, added through Add, is cloned
// with Ctrl+C on the list, whether or not the list has painted its row, in a file with alpha and
// in one without; the copy shows and holds its source's pixels, and keeps them through a save
// in a version without alpha and in one with, opened again through the open window.

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "bitmap/TBitmap32.h"
#include "image/PNG.h"
#include "sprite/TSpriteFile.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/TfrmFileDialog.h"

using tess::TColor32;
using tess::testing::EditorFixture;

namespace {

constexpr int kNoAlpha = 0;  // catalog index of the version without alpha
constexpr int kAlpha = 1;    // ... and of the one with

std::vector<TColor32> pixelsOf(const tess::TSprite& sprite) {
  const auto image = sprite.image();
  if (!image) return {};
  return {image->FBits(), image->FBits() + image->pixelCount()};
}

// Opaque blue with a square of half-transparent green in the middle and a few pixels of other
// partial alphas.
QString writeHalfTransparentPng(const EditorFixture& f) {
  tess::TBitmap32 picture;
  picture.SetSizeAndFill(32, 32, tess::PackColor32(30, 60, 200, 255));
  for (int y = 8; y < 24; ++y) {
    for (int x = 8; x < 24; ++x) picture.FBits()[y * 32 + x] = tess::PackColor32(40, 200, 40, 128);
  }
  picture.FBits()[0] = tess::PackColor32(250, 10, 10, 1);
  picture.FBits()[1] = tess::PackColor32(10, 250, 10, 64);
  picture.FBits()[2] = tess::PackColor32(10, 10, 250, 254);
  const QString path = f.path("half.png");
  tess::savePngFile(picture, path.toStdString());
  return path;
}

// The 32x32 square of `row` as the list shows it now.
QImage shownSquare(EditorFixture& f, int row) {
  QListView& list = *f.main->SpriteListBox;
  const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal scale = list.viewport()->devicePixelRatioF();
  const QRect rect = list.visualRect(f.main->spriteListModel->index(row));
  return shot.copy(QRect(QPoint(int(rect.left() * scale), int(rect.top() * scale)),
                         QSize(int(32 * scale), int(32 * scale))));
}

void saveThroughWindow(EditorFixture& f, const QString& path, int version) {
  f.main->Save1Click();
  QVERIFY(f.main->dialog);
  f.main->dialog->edtSpr->setText(path);
  f.main->dialog->cmbVersion->setCurrentIndex(version);
  QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
}

void openThroughWindow(EditorFixture& f, const QString& path, int version) {
  f.main->Open1Click();
  QVERIFY(f.main->dialog);
  f.main->dialog->edtSpr->setText(path);
  f.main->dialog->cmbVersion->setCurrentIndex(version + 1);  // after "Auto detect"
  QTest::mouseClick(f.main->dialog->btnExecute, Qt::LeftButton);
}

}  // namespace

class CloneTest : public QObject {
  Q_OBJECT

 private slots:
  void theCopyHoldsItsSourcesPixels_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("painted");
    QTest::newRow("without alpha, row painted") << kNoAlpha << true;
    QTest::newRow("without alpha, row never painted") << kNoAlpha << false;
    QTest::newRow("with alpha, row painted") << kAlpha << true;
    QTest::newRow("with alpha, row never painted") << kAlpha << false;
  }
  void theCopyHoldsItsSourcesPixels() {
    QFETCH(int, version);
    QFETCH(bool, painted);
    EditorFixture::Options options;
    options.versions = {{"8.60", 0x4C220594u, false, false}, {"A32", 0xA1A1A132u, true, true}};
    // A window on screen paints its list whenever it likes; one never shown paints it only when
    // asked to.
    options.show = painted;
    EditorFixture f(options);
    QCOMPARE(f.exposed, painted);
    f.newFile(version);
    f.chooser.openAnswers.push_back({{writeHalfTransparentPng(f)}});
    f.main->Add1Click();
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{1});
    const std::vector<TColor32> source = pixelsOf(*f.core.spriteFile.Sprites[0]);
    QCOMPARE(int{tess::AlphaOf(source[16 * 32 + 16])}, 128);
    if (painted) (void)shownSquare(f, 0);

    f.main->SpriteListBox->setFocus();
    QTest::keyClick(f.main->SpriteListBox, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{2});
    QCOMPARE(pixelsOf(*f.core.spriteFile.Sprites[0]), source);
    QCOMPARE(pixelsOf(*f.core.spriteFile.Sprites[1]), source);
    // Both rows are selected now and show the same picture.
    QCOMPARE(f.main->getSelectedItems(), (std::vector<int>{0, 1}));
    QCOMPARE(shownSquare(f, 1), shownSquare(f, 0));

    // Saved in a version with alpha and in one without, and opened again.
    const QString withAlpha = f.path("alpha.spr");
    const QString without = f.path("opaque.spr");
    saveThroughWindow(f, withAlpha, kAlpha);
    saveThroughWindow(f, without, kNoAlpha);
    QVERIFY2(f.host.messages.empty(), f.host.lastText().c_str());
    for (const auto& [path, as] : {std::pair{withAlpha, kAlpha}, std::pair{without, kNoAlpha}}) {
      openThroughWindow(f, path, as);
      QVERIFY2(f.host.messages.empty(), f.host.lastText().c_str());
      QCOMPARE(f.core.spriteFile.Sprites.size(), std::size_t{2});
      const std::vector<TColor32> reloaded = pixelsOf(*f.core.spriteFile.Sprites[0]);
      QCOMPARE(pixelsOf(*f.core.spriteFile.Sprites[1]), reloaded);
      // Partial alpha stays only where the file was made with it and is saved with it.
      const bool keepsAlpha = version == kAlpha && as == kAlpha;
      QCOMPARE(int{tess::AlphaOf(reloaded[16 * 32 + 16])}, keepsAlpha ? 128 : 255);
      if (keepsAlpha) QCOMPARE(reloaded, source);
      QCOMPARE(shownSquare(f, 1), shownSquare(f, 0));
    }
  }
};

TESS_UI_TEST_MAIN(CloneTest)
#include "test_clone.moc"
