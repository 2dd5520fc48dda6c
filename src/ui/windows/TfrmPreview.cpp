/*
 * Shows the sprite at the main window's current list row, drawn zoomed over a checkerboard with an
 * optional pixel grid, with a status line for its ID and the pixel under the mouse, and a label
 * for the objects that use it. TPreviewCanvas paints and turns mouse positions into pixels,
 * passing hover and zoom changes to TfrmPreview, which holds the zoom, grid and hover state. The
 * window follows the list's current row, the list model's changes, the sprite file's load progress
 * and list changes, and the main window's objectsChanged. The constructor registers the two
 * sprite-file callbacks and the destructor removes them. While the file is unloaded or loading,
 * sprite() is null and only the window colour is painted.
 */
#include "ui/windows/TfrmPreview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "core/editorCore.h"
#include "sprite/TSpriteFile.h"
#include "ui/views/SpriteListModel.h"
#include "ui/views/SpritePainting.h"
#include "ui/windows/TfrmMain.h"
#include "ui/windows/UsedBy.h"

namespace tess {

// Null gives empty text; a dummy sprite gets ", cleared" when it still holds an image and ",
// empty" when it does not.
QString previewSpriteText(const TSprite* sprite) {
  if (!sprite) return {};
  QString text = QStringLiteral("ID %1").arg(sprite->ID());
  if (sprite->isDUmmy)
    text += sprite->hasImage() ? QStringLiteral(", cleared") : QStringLiteral(", empty");
  return text;
}

namespace {

QString argbText(std::uint32_t argb) {
  // Eight upper-case hex digits, zero-padded: 0x80FF00 gives "0080FF00".
  return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString previewPixelText(int x, int y, std::uint32_t argb) {
  return QStringLiteral("x %1, y %2: ARGB %3").arg(x).arg(y).arg(argbText(argb));
}

// The saved value is added only when storedPixel changes the shown one.
QString previewPixelText(int x, int y, std::uint32_t argb, std::uint32_t stored) {
  QString text = previewPixelText(x, y, argb);
  if (stored != argb) text += QStringLiteral(", saved as %1").arg(argbText(stored));
  return text;
}

TPreviewCanvas::TPreviewCanvas(TfrmPreview& window) : QWidget(nullptr), FWindow(window) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Integer division by the zoom: at zoom 4, position (13, 9) gives pixel (3, 2). Negatives are
// rejected first because division truncates toward zero, so -3 / 4 would otherwise land on pixel
// 0. (-1, -1) means outside the sprite.
QPoint TPreviewCanvas::pixelAt(const QPoint& pos) const {
  const int zoom = FWindow.zoom();
  const int side = TfrmPreview::kSpriteSide;
  if (pos.x() < 0 || pos.y() < 0) return {-1, -1};
  const int x = pos.x() / zoom;
  const int y = pos.y() / zoom;
  if (x >= side || y >= side) return {-1, -1};
  return {x, y};
}

void TPreviewCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Keeps each zoomed pixel a hard-edged block.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect all = rect();
  const TSprite* sprite = FWindow.sprite();
  if (!sprite) {
    painter.fillRect(all, palette().color(QPalette::Window));
    return;
  }
  paintCheckerboard(painter, all);
  // A dummy sprite is shown as the bare checkerboard even when it still holds an image.
  if (!sprite->isDUmmy && sprite->hasImage()) {
    // Holding the shared pointer keeps the bitmap alive while it is drawn.
    const std::shared_ptr<const TBitmap32> held = sprite->image();
    const TBitmap32& bitmap = *held;
    const int zoom = FWindow.zoom();
    drawBitmapSharp(painter, QRect(0, 0, bitmap.Width() * zoom, bitmap.Height() * zoom), bitmap,
                    FWindow.storesAlpha());
  }
  if (FWindow.gridShown()) {
    const int zoom = FWindow.zoom();
    QPen pen(QColor(0, 0, 0, 60));
    // A cosmetic zero-width pen stays one device pixel wide at any zoom.
    pen.setCosmetic(true);
    pen.setWidth(0);
    painter.setPen(pen);
    // Only the inner lines, at multiples of the zoom; the sprite's border is not drawn.
    for (int k = 1; k < TfrmPreview::kSpriteSide; ++k) {
      painter.drawLine(k * zoom, 0, k * zoom, all.height());
      painter.drawLine(0, k * zoom, all.width(), k * zoom);
    }
  }
}

void TPreviewCanvas::mouseMoveEvent(QMouseEvent* event) {
  FWindow.setHoveredPixel(pixelAt(event->position().toPoint()));
}

// Clears the hover so the pixel text empties.
void TPreviewCanvas::leaveEvent(QEvent*) { FWindow.setHoveredPixel({-1, -1}); }

void TPreviewCanvas::wheelEvent(QWheelEvent* event) {
  // Only Ctrl with a vertical wheel zooms, by one step per event whatever the delta. Other wheel
  // events are ignored so that the scroll area can scroll.
  if (!event->modifiers().testFlag(Qt::ControlModifier) || event->angleDelta().y() == 0) {
    event->ignore();
    return;
  }
  FWindow.setZoom(FWindow.zoom() + (event->angleDelta().y() > 0 ? 1 : -1));
  event->accept();
}

TfrmPreview::TfrmPreview(TfrmMain& main) : TChildWindow(main), FSpriteFile(main.core().spriteFile) {
  setFont(TfrmMain::windowFont());
  setWindowTitle(QStringLiteral("Preview"));
  setWindowIcon(main.windowIcon());

  canvas = new TPreviewCanvas(*this);
  scroller = new QScrollArea(this);
  scroller->setWidget(canvas);
  scroller->setAlignment(Qt::AlignCenter);
  scroller->setBackgroundRole(QPalette::Dark);

  zoomBox = new QSpinBox(this);
  zoomBox->setRange(kMinZoom, kMaxZoom);
  zoomBox->setSuffix(QStringLiteral("x"));
  zoomBox->setPrefix(QStringLiteral("Zoom "));
  zoomBox->setValue(FZoom);
  connect(zoomBox, &QSpinBox::valueChanged, this, [this](int value) { setZoom(value); });

  gridBox = new QCheckBox(QStringLiteral("Grid"), this);
  connect(gridBox, &QCheckBox::toggled, canvas, qOverload<>(&QWidget::update));

  lblSprite = new QLabel(this);
  lblPixel = new QLabel(this);
  // Reserves the width of the longest pixel text, with two-digit coordinates and the saved-as
  // part, so the status line does not shift as the mouse moves.
  lblPixel->setMinimumWidth(lblPixel->fontMetrics().horizontalAdvance(
      previewPixelText(31, 31, 0x80FFFFFFu, 0xFFFFFFFFu) + QStringLiteral("  ")));

  lblUsedBy = new QLabel(this);
  lblUsedBy->setWordWrap(true);
  lblUsedBy->hide();
  showObjectLinks(*lblUsedBy, main);

  auto* controls = new QHBoxLayout;
  controls->addWidget(zoomBox);
  controls->addWidget(gridBox);
  controls->addStretch(1);
  auto* status = new QHBoxLayout;
  status->addWidget(lblSprite);
  status->addStretch(1);
  status->addWidget(lblPixel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(controls);
  layout->addWidget(scroller, 1);
  layout->addLayout(status);
  layout->addWidget(lblUsedBy);

  // Leaves room for the sprite at zoom 1 plus the scroll area's frame on both sides.
  const int frame = 2 * scroller->frameWidth();
  scroller->setMinimumSize(kSpriteSide + frame, kSpriteSide + frame);
  // Sizes the canvas and sets the grid box's enabled state for the starting zoom.
  setZoom(FZoom);

  const QItemSelectionModel* selection = main.SpriteListBox->selectionModel();
  connect(selection, &QItemSelectionModel::currentChanged, this, &TfrmPreview::changed);
  const TSpriteListModel* model = main.spriteListModel;
  connect(model, &QAbstractItemModel::dataChanged, this, &TfrmPreview::changed);
  connect(model, &QAbstractItemModel::modelReset, this, &TfrmPreview::changed);
  connect(model, &QAbstractItemModel::rowsInserted, this, &TfrmPreview::changed);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &TfrmPreview::changed);
  connect(&main, &TfrmMain::objectsChanged, this, &TfrmPreview::refreshUsedBy);
  // These registrations are removed in the destructor by the same object and method pair.
  FSpriteFile.onLoadSprite.push_back(TonLoadSprite(this, &TfrmPreview::loadProgress));
  FSpriteFile.onListChange.push_back(TonListChange(this, &TfrmPreview::listChanged));
  refresh();
  refreshUsedBy();
}

TfrmPreview::~TfrmPreview() {
  removeListener(FSpriteFile.onLoadSprite, TonLoadSprite(this, &TfrmPreview::loadProgress));
  removeListener(FSpriteFile.onListChange, TonListChange(this, &TfrmPreview::listChanged));
}

TSprite* TfrmPreview::sprite() const {
  const TfrmMain& main = mainWindow();
  const TSpriteFile& file = main.core().spriteFile;
  if (!file.loaded || file.isLoading) return nullptr;
  const QModelIndex current = main.SpriteListBox->selectionModel()->currentIndex();
  return current.isValid() ? spriteOf(current) : nullptr;
}

QSize TfrmPreview::sizeHint() const {
  const QSize around = QWidget::sizeHint() - scroller->sizeHint();
  const int frame = 2 * scroller->frameWidth();
  // Asks for room to show the sprite at eight times its size, plus the frame and the controls
  // around the scroll area.
  const int side = kSpriteSide * 8 + frame;
  return QSize(std::max(side + around.width(), QWidget::sizeHint().width()),
               side + around.height());
}

void TfrmPreview::setZoom(int zoom) {
  // Out-of-range requests from keys or the wheel are clamped to the range, not refused.
  FZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoomBox->value() != FZoom) {
    // Blocks valueChanged so that writing the value back does not call setZoom again.
    const QSignalBlocker quiet(zoomBox);
    zoomBox->setValue(FZoom);
  }
  // A checked box below kMinGridZoom draws nothing, because gridShown also tests the zoom.
  gridBox->setEnabled(FZoom >= kMinGridZoom);
  canvas->setFixedSize(kSpriteSide * FZoom, kSpriteSide * FZoom);
  canvas->update();
}

bool TfrmPreview::storesAlpha() const { return mainWindow().spriteListModel->storesAlpha(); }

bool TfrmPreview::gridShown() const noexcept {
  return gridBox->isChecked() && FZoom >= kMinGridZoom;
}

void TfrmPreview::setHoveredPixel(const QPoint& pixel) {
  FHovered = pixel;
  refresh();
}

void TfrmPreview::refresh() {
  const TSprite* shown = sprite();
  lblSprite->setText(previewSpriteText(shown));
  QString pixelText;
  // A negative x means no hover. The bitmap bounds are checked because the hovered pixel is only
  // checked against kSpriteSide.
  if (shown && !shown->isDUmmy && shown->hasImage() && FHovered.x() >= 0) {
    const std::shared_ptr<const TBitmap32> held = shown->image();
    const TBitmap32& bitmap = *held;
    if (FHovered.x() < bitmap.Width() && FHovered.y() < bitmap.Height()) {
      const std::uint32_t pixel = bitmap.GetPixel(FHovered.x(), FHovered.y());
      pixelText =
          previewPixelText(FHovered.x(), FHovered.y(), pixel, storedPixel(pixel, storesAlpha()));
    }
  }
  lblPixel->setText(pixelText);
}

void TfrmPreview::changed() {
  // Lets the next load's first progress callback refresh again.
  FWasLoading = false;
  refresh();
  refreshUsedBy();
  canvas->update();
}

void TfrmPreview::refreshUsedBy() {
  // Not in refresh(): that runs for every move of the mouse over the picture.
  const QString text = usedByRichText(mainWindow().core(), sprite());
  lblUsedBy->setText(text);
  lblUsedBy->setVisible(!text.isEmpty());
}

void TfrmPreview::listChanged(TListChange change) {
  // A failed load leaves the rows as they were, so no row change tells of its end.
  if (change == TListChange::LoadEnded) changed();
}

void TfrmPreview::loadProgress(std::int32_t, std::int32_t) {
  // Only the first progress callback of a load refreshes, which blanks the picture and labels once
  // at the start of a load rather than on every sprite.
  if (FWasLoading || !FSpriteFile.isLoading) return;
  FWasLoading = true;
  refresh();
  refreshUsedBy();
  canvas->update();
}

void TfrmPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    // Equal is accepted so that the plus key works without Shift.
    case Qt::Key_Equal:
      setZoom(FZoom + 1);
      break;
    case Qt::Key_Minus:
      setZoom(FZoom - 1);
      break;
    default:
      // Other keys go to the base class, and the event is not accepted here.
      TChildWindow::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TfrmPreview::closeEvent(QCloseEvent* event) {
  TfrmMain& main = mainWindow();
  // Clears the main window's pointer only when it refers to this window.
  if (main.previewDialog == this) main.previewDialog = nullptr;
  event->accept();
}

}  // namespace tess
