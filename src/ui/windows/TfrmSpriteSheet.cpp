/*
 * Shows the main window's sprite list model as a grid and takes over the list's selection model,
 * so a selection in either view appears in both. A combo box sets the cell zoom, and sizeFor turns
 * a count of cells into a window size at that zoom. A press on the grid sets the main window's
 * itemIndex before the list's context menu pops up, so the menu acts on the cell pressed. Closing
 * clears the main window's pointer to this window.
 */
#include "ui/windows/TfrmSpriteSheet.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/editorCore.h"
#include "sprite/TSpriteFile.h"
#include "ui/views/SpriteListModel.h"
#include "ui/views/SpriteSheetView.h"
#include "ui/windows/TfrmMain.h"

namespace tess {

TfrmSpriteSheet::TfrmSpriteSheet(TfrmMain& main) : TChildWindow(main) {
  setFont(TfrmMain::windowFont());
  setWindowTitle(QStringLiteral("Sprite sheet"));
  setWindowIcon(main.windowIcon());

  sheet = new TSpriteSheetView(this);
  sheet->setFont(font());
  sheet->setModel(main.spriteListModel);
  // setModel made a selection model of the view's own; the list's replaces it, so both views
  // show and change one selection.
  QItemSelectionModel* own = sheet->selectionModel();
  sheet->setSelectionModel(main.SpriteListBox->selectionModel());
  // The view's own selection model is deleted later, only when it really was replaced, since the
  // sheet no longer uses it.
  if (own && own != sheet->selectionModel()) own->deleteLater();
  sheet->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sheet, &TSpriteSheetView::mouseDown, this,
          [this](Qt::MouseButton button, const QPoint& pos) { sheetMouseDown(button, pos); });
  connect(sheet, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The request gives viewport coordinates, so they are mapped through the viewport, not the
    // sheet, to place the menu.
    mainWindow().PopupMenu1->popup(sheet->viewport()->mapToGlobal(pos));
  });

  zoomBox = new QComboBox(this);
  zoomBox->addItem(QStringLiteral("1x"), 1);
  zoomBox->addItem(QStringLiteral("2x"), 2);
  zoomBox->addItem(QStringLiteral("4x"), 4);
  connect(zoomBox, &QComboBox::currentIndexChanged, this,
          [this](int item) { sheet->setCellZoom(zoomBox->itemData(item).toInt()); });

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("Cell size:"), this));
  controls->addWidget(zoomBox);
  controls->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(controls);
  layout->addWidget(sheet, 1);
}

// Seven columns of 1x cells, five lines.
QSize TfrmSpriteSheet::sizeHint() const { return sizeFor(7, 5); }

QSize TfrmSpriteSheet::sizeFor(int columns, int lines) const {
  const QSize cell = sheet->cellSize();
  // The 12 matches the layout's 6-pixel margins on both sides.
  const int frame = 2 * sheet->frameWidth() + 12;
  // The vertical scroll bar's width is always added so the columns fit even when it shows; the
  // height adds the zoom row and the 4-pixel layout spacing.
  return QSize(columns * cell.width() + sheet->verticalScrollBar()->sizeHint().width() + frame,
               lines * cell.height() + frame + zoomBox->sizeHint().height() + 4);
}

TfrmSpriteSheet::~TfrmSpriteSheet() = default;

void TfrmSpriteSheet::sheetMouseDown(Qt::MouseButton button, const QPoint& pos) {
  TfrmMain& main = mainWindow();
  // While no file is loaded itemIndex is left untouched.
  if (!main.core().spriteFile.loaded) return;
  // Every press first clears the row, so a left press or a right press on empty space leaves the
  // menu no sprite to act on.
  main.itemIndex = -1;
  if (button != Qt::RightButton) return;
  const QModelIndex cell = sheet->indexAt(pos);
  if (cell.isValid()) main.itemIndex = cell.row();
}

void TfrmSpriteSheet::closeEvent(QCloseEvent* event) {
  TfrmMain& main = mainWindow();
  if (main.spriteSheetDialog == this) main.spriteSheetDialog = nullptr;
  event->accept();
}

}  // namespace tess
