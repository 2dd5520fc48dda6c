/*
 * Browses the open object file: a category tab bar, an ID search and a property filter drive a
 * grid model, and the grid's current row is decoded into the object shown beside it, with its
 * picture, view controls, properties and sprite tiles. The main window's objectsChanged signal
 * hands the file to TObjectPictures and TObjectsGridModel; a new current row goes through
 * showIndex, which resets the view and then runs viewChanged: clamp the view, recompose the
 * picture, refresh the controls, refill the tiles. FUpdating is raised whenever code sets a
 * control itself, so that control's signal handler does not act on it. Animation runs on one
 * single-shot timer read against a clock that every objects window shares. TObjectSpriteSelection
 * maps sprite IDs to rows of the main sprite list, selects them and reports the result on the
 * status line.
 */
#include "ui/windows/TfrmObjects.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <charconv>
#include <set>

#include "core/editorCore.h"
#include "core/openObjects.h"
#include "core/wording.h"
#include "objects/outfitPalette.h"
#include "sprite/TSprite.h"
#include "sprite/TSpriteFile.h"
#include "ui/views/ObjectPictures.h"
#include "ui/views/ObjectsGridModel.h"
#include "ui/views/ObjectsGridView.h"
#include "ui/views/SpriteListModel.h"
#include "ui/views/SpritePainting.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmMain.h"

namespace tess {

namespace {

using objects::TObjectCategory;
using objects::TOutfitPart;
using objects::TTemplateMode;

// Direction names, used in the direction box only for an outfit with exactly four X patterns,
// indexed by the pattern X.
const char* const kDirections[] = {"North", "East", "South", "West"};
// Tooltips of the colour buttons, in the order of the outfit parts the buttons are built for.
const char* const kPartNames[] = {"Head", "Body", "Legs", "Feet"};
// Side in pixels of one swatch, both in a colour button's icon and in a cell of the palette grid.
constexpr int kSwatch = 14;
// Beyond this many the status line gives a count of the sprite IDs left out, not the IDs.
constexpr std::size_t kBeyondShown = 5;

// The colours an outfit opens with: a head of fair hair, a red body, blue legs, brown feet.
constexpr std::array<TColor32, objects::kOutfitPartCount> kDefaultColours = {
    0xFFE0C060u, 0xFFC03030u, 0xFF3050B0u, 0xFF805030u};

// The clock every objects window shares: milliseconds since the program first asked for it.
std::uint64_t sharedClock() {
  // A function-local static is set up once, on the first call, so every window measures from the
  // same start.
  static QElapsedTimer started = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  return static_cast<std::uint64_t>(started.elapsed());
}

// Only text that is all decimal digits after trimming gives a value: "", "12a" and a number too
// large for 32 bits all give nullopt, since from_chars must succeed and must stop at the end.
std::optional<std::uint32_t> typedId(const QString& text) {
  const std::string digits = text.trimmed().toStdString();
  std::uint32_t value = 0;
  const char* const last = digits.data() + digits.size();
  const auto [end, error] = std::from_chars(digits.data(), last, value, 10);
  if (digits.empty() || error != std::errc() || end != last) return std::nullopt;
  return value;
}

// Both conversions force the alpha byte to full, so a colour is always shown and stored opaque.
QColor qColour(TColor32 colour) { return QColor::fromRgba(colour | 0xFF000000u); }
TColor32 colourOf(const QColor& colour) { return colour.rgba() | 0xFF000000u; }

// The outline is drawn at size minus one because a one-pixel pen's rectangle covers one pixel more
// than its width and height; this keeps the black border inside the pixmap.
QIcon swatchIcon(TColor32 colour) {
  QPixmap swatch(kSwatch, kSwatch);
  swatch.fill(qColour(colour));
  QPainter painter(&swatch);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, kSwatch - 1, kSwatch - 1);
  return QIcon(swatch);
}

// Tab titles; tabs are added in kObjectCategories order, and setCategory uses the category's value
// as the tab index, so the two orders must agree.
QString categoryTitle(TObjectCategory category) {
  switch (category) {
    case TObjectCategory::Item:
      return QStringLiteral("Items");
    case TObjectCategory::Outfit:
      return QStringLiteral("Outfits");
    case TObjectCategory::Effect:
      return QStringLiteral("Effects");
    case TObjectCategory::Missile:
      return QStringLiteral("Missiles");
  }
  // Reached only for a value outside the enum; gives an empty title.
  return {};
}

// The palette as a grid of swatches; a click picks one.
class TPaletteGrid : public QWidget {
 public:
  // The fixed size is exactly columns by lines of swatches, so each pixel inside maps to one cell.
  explicit TPaletteGrid(std::function<void(std::size_t)> picked) : FPicked(std::move(picked)) {
    setFixedSize(objects::kPaletteColumns * kSwatch, objects::kPaletteLines * kSwatch);
    setToolTip(QStringLiteral("Pick a colour"));
  }

 protected:
  // Each cell is filled opaque and outlined with a faint translucent line to set the cells apart.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (int line = 0; line < objects::kPaletteLines; ++line) {
      for (int column = 0; column < objects::kPaletteColumns; ++column) {
        const QRect swatch(column * kSwatch, line * kSwatch, kSwatch, kSwatch);
        painter.fillRect(swatch, qColour(objects::paletteColour(line, column)));
        painter.setPen(QColor(0, 0, 0, 60));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
      }
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    const int column = at.x() / kSwatch;
    const int line = at.y() / kSwatch;
    if (at.x() < 0 || at.y() < 0 || column >= objects::kPaletteColumns ||
        line >= objects::kPaletteLines) {
      return;
    }
    // Row-major index, line times columns plus column; pickPaletteColour checks it against the
    // palette's size.
    FPicked(static_cast<std::size_t>(line * objects::kPaletteColumns + column));
  }

 private:
  std::function<void(std::size_t)> FPicked;
};

// Formats a property's numbers as "field value" pairs joined by ", ", or gives an empty text when
// the layout's family does not know the property.
QString propertyValue(const objects::TObjectProperty& property,
                      const objects::TObjectLayout& layout) {
  const std::optional<objects::TPropertyInfo> info =
      objects::propertyIn(layout.family, property.property);
  if (!info) return {};
  const std::size_t numbers = objects::payloadNumbers(info->payload);
  const auto names = objects::payloadFieldNames(property.property);
  QStringList parts;
  for (std::size_t k = 0; k < numbers; ++k) {
    // For a market payload the text is put in as name "..." just before the fourth number, so four
    // numbers a, b, c, d read "f0 a, f1 b, f2 c, name "X", f3 d".
    if (info->payload == objects::TPayload::Market && k == 3) {
      parts << QStringLiteral("name \"%1\"")
                   .arg(QString::fromLatin1(property.text.data(),
                                            static_cast<qsizetype>(property.text.size())));
    }
    parts << QStringLiteral("%1 %2")
                 .arg(QString::fromLatin1(names[k].data(), static_cast<qsizetype>(names[k].size())))
                 .arg(property.values[k]);
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace

// Selecting sprites in the list

std::optional<int> TObjectSpriteSelection::rowOfSprite(std::uint32_t id) const {
  // The sprite list's rows are the pointers in SpritesIndex, some of which may be null.
  const std::vector<TSprite*>& rows = FMain.SpritesIndex;
  // ID 0 is never a row, and an ID above INT32_MAX could not equal any sprite's signed ID after
  // the cast.
  if (id == 0 || id > static_cast<std::uint32_t>(INT32_MAX)) return std::nullopt;
  // Rows are the sprites in ID order; a row is looked for only where that does not hold.
  if (id <= rows.size() && rows[id - 1] && rows[id - 1]->ID() == static_cast<std::int32_t>(id)) {
    return static_cast<int>(id - 1);
  }
  // Linear scan, used only when row id - 1 does not hold that sprite.
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row] && rows[row]->ID() == static_cast<std::int32_t>(id)) return static_cast<int>(row);
  }
  return std::nullopt;
}

// Takes the IDs by value and sorts, dedups and drops 0 (no sprite) before matching; IDs with no
// row are reported as left out. Returns the number of rows selected, 0 when no sprite file is
// loaded.
std::size_t TObjectSpriteSelection::selectSprites(std::vector<std::uint32_t> ids,
                                                  const std::string& whose) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // After sorting, any zeros sit at the front and unique has left at most one.
  ids.erase(std::remove(ids.begin(), ids.end(), 0u), ids.end());
  TStatusLine& status = FMain.statusLine();
  if (!FMain.core().spriteFile.loaded) {
    status.report("No sprite file open: no sprite of " + whose + " selected");
    return 0;
  }
  std::vector<int> rows;
  std::vector<std::uint32_t> beyond;
  for (const std::uint32_t id : ids) {
    if (const std::optional<int> row = rowOfSprite(id)) {
      rows.push_back(*row);
    } else {
      beyond.push_back(id);
    }
  }
  // Rows can come out of ID order from the scan; sorting lets runs of neighbours merge below.
  std::sort(rows.begin(), rows.end());
  QItemSelection selection;
  TSpriteListModel& list = *FMain.spriteListModel;
  // Consecutive rows become one range: rows 4, 5, 6, 9 give the ranges 4-6 and 9-9, so the
  // selection holds two ranges instead of four.
  for (std::size_t k = 0; k < rows.size();) {
    std::size_t end = k + 1;
    while (end < rows.size() && rows[end] == rows[end - 1] + 1) ++end;
    selection.select(list.index(rows[k]), list.index(rows[end - 1]));
    k = end;
  }
  QItemSelectionModel& model = *FMain.SpriteListBox->selectionModel();
  // ClearAndSelect drops the old selection; with no rows found the list ends up with nothing
  // selected.
  model.select(selection, QItemSelectionModel::ClearAndSelect);
  if (!rows.empty()) {
    const QModelIndex first = list.index(rows.front());
    // NoUpdate moves the current row to the first selected one without changing the selection.
    model.setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    FMain.SpriteListBox->scrollTo(first, QAbstractItemView::EnsureVisible);
  }
  std::vector<std::string> notes;
  if (!beyond.empty()) {
    std::string listed;
    // At most kBeyondShown IDs are listed: with 7 left out the first five are shown followed by ",
    // ...", while the count still says 7.
    for (std::size_t k = 0; k < beyond.size() && k < kBeyondShown; ++k) {
      listed += (k == 0 ? "" : ", ") + std::to_string(beyond[k]);
    }
    if (beyond.size() > kBeyondShown) listed += ", ...";
    notes.push_back(counted(beyond.size(), "sprite ID") + " beyond the file's " +
                    counted(FMain.core().spriteFile.Sprites.size(), "sprite") + " left out (" +
                    listed + ")");
  }
  status.report("Selected " + counted(rows.size(), "sprite") + " of " + whose, notes);
  return rows.size();
}

// The canvas

TObjectCanvas::TObjectCanvas(TfrmObjects& window) : QWidget(nullptr), FWindow(window) {
  // paintEvent always covers the whole rect, with the window colour or a checkerboard, so Qt need
  // not erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The picture's size times the zoom, e.g. a 64x32 picture at zoom 3 wants 192x96; with no picture
// a 32x32 square is scaled instead. setZoom and recompose resize the canvas to this, as the scroll
// area does not resize it.
QSize TObjectCanvas::sizeHint() const {
  const TBitmap32* const picture = FWindow.picture();
  const int zoom = FWindow.zoom();
  if (!picture) return QSize(32 * zoom, 32 * zoom);
  return QSize(picture->Width() * zoom, picture->Height() * zoom);
}

void TObjectCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // No smoothing, so each zoomed pixel stays a hard-edged square.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const TBitmap32* const picture = FWindow.picture();
  if (!picture) {
    painter.fillRect(rect(), palette().color(QPalette::Window));
    return;
  }
  paintCheckerboard(painter, rect());
  const int zoom = FWindow.zoom();
  // Whether alpha is drawn follows the main sprite list's model, so pictures match the list.
  drawBitmapSharp(painter, QRect(0, 0, picture->Width() * zoom, picture->Height() * zoom), *picture,
                  FWindow.mainWindow().spriteListModel->storesAlpha());
}

// The window

TfrmObjects::TfrmObjects(TfrmMain& main)
    : TChildWindow(main),
      FSelection(main),
      FPictures(std::make_unique<TObjectPictures>(main.core().spriteFile)),
      FClock(&sharedClock) {
  // FClock starts as sharedClock; setClock can replace it and restarts the animation against the
  // new clock.
  setFont(TfrmMain::windowFont());
  setWindowTitle(QStringLiteral("Objects"));
  setWindowIcon(main.windowIcon());
  FView.colours = kDefaultColours;
  FView.templateMode = TTemplateMode::Applied;
  // Colour chooser for "Other colour...", kept as a replaceable member; a cancelled dialog gives
  // an invalid colour, which becomes nullopt and leaves the colour unchanged.
  FChooseColour = [](const QColor& initial, QWidget* owner) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(initial, owner, QStringLiteral("Outfit colour"));
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
  // Single-shot: each tick starts the timer again with the time until the next frame, so frames of
  // different lengths are met exactly.
  FTimer = new QTimer(this);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &TfrmObjects::tick);

  // The category, the search and the filter.
  tabCategory = new QTabBar(this);
  // Tab index equals the position in kObjectCategories; the handler below maps back through the
  // same array.
  for (const TObjectCategory category : objects::kObjectCategories) {
    tabCategory->addTab(categoryTitle(category));
  }
  tabCategory->setExpanding(false);
  connect(tabCategory, &QTabBar::currentChanged, this, [this](int tab) {
    // FUpdating is set while setCategory moves the tab itself; -1 comes when no tab is current.
    if (FUpdating || tab < 0) return;
    setCategory(objects::kObjectCategories[static_cast<std::size_t>(tab)]);
  });
  edtSearch = new QLineEdit(this);
  edtSearch->setPlaceholderText(QStringLiteral("ID"));
  // Up to nine digits, so any text the field takes fits in 32 bits; an empty field is allowed and
  // ignored by the search.
  edtSearch->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
  connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmObjects::btnSearchClick);
  btnSearch = new QPushButton(QStringLiteral("Go"), this);
  connect(btnSearch, &QPushButton::clicked, this, &TfrmObjects::btnSearchClick);
  cmbFilter = new QComboBox(this);
  cmbFilter->setToolTip(QStringLiteral("Show only the objects with this property"));
  connect(cmbFilter, &QComboBox::currentIndexChanged, this, [this](int) {
    if (FUpdating) return;
    // Item 0 is "All objects" and turns into an empty name, which clears the filter.
    setFilter(cmbFilter->currentIndex() <= 0 ? QString() : cmbFilter->currentText());
  });
  lblInfo = new QLabel(this);
  // Ignored horizontally so a long message cannot widen the window.
  lblInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  // The grid.
  model = new TObjectsGridModel(this);
  grid = new TObjectsGridView(this);
  grid->setFont(font());
  grid->setModel(model);
  grid->setPictures(FPictures.get());
  // The current index, not the selection, drives the object shown; the selection is read only by
  // the multi-object actions.
  connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TfrmObjects::currentChanged);

  // The current object.
  lblObject = new QLabel(this);
  lblObject->setWordWrap(true);
  lblObject->setTextInteractionFlags(Qt::TextSelectableByMouse);
  canvas = new TObjectCanvas(*this);
  scroller = new QScrollArea(this);
  scroller->setWidget(canvas);
  scroller->setAlignment(Qt::AlignCenter);
  scroller->setMinimumSize(140, 140);

  spnZoom = new QSpinBox(this);
  spnZoom->setRange(kMinZoom, kMaxZoom);
  spnZoom->setSuffix(QStringLiteral("x"));
  spnZoom->setValue(FZoom);
  connect(spnZoom, &QSpinBox::valueChanged, this, [this](int zoom) {
    // setZoom clamps the value and writes it back to the box under FUpdating.
    if (!FUpdating) setZoom(zoom);
  });
  cmbDirection = new QComboBox(this);
  connect(cmbDirection, &QComboBox::currentIndexChanged, this, [this](int x) {
    if (!FUpdating && x >= 0) setDirection(x);
  });
  spnAddon = new QSpinBox(this);
  connect(spnAddon, &QSpinBox::valueChanged, this, [this](int y) {
    if (!FUpdating) setAddon(y);
  });
  spnMount = new QSpinBox(this);
  connect(spnMount, &QSpinBox::valueChanged, this, [this](int z) {
    if (!FUpdating) setMount(z);
  });
  cmbGroup = new QComboBox(this);
  connect(cmbGroup, &QComboBox::currentIndexChanged, this, [this](int group) {
    if (!FUpdating && group >= 0) setGroup(static_cast<std::size_t>(group));
  });
  spnFrame = new QSpinBox(this);
  connect(spnFrame, &QSpinBox::valueChanged, this, [this](int frame) {
    // The box counts frames from 1; FView.frame counts from 0.
    if (!FUpdating) setFrame(frame - 1);
  });
  btnPreviousFrame = new QToolButton(this);
  btnPreviousFrame->setText(QStringLiteral("<"));
  btnPreviousFrame->setToolTip(QStringLiteral("Previous frame"));
  connect(btnPreviousFrame, &QToolButton::clicked, this, [this] { stepFrame(-1); });
  btnNextFrame = new QToolButton(this);
  btnNextFrame->setText(QStringLiteral(">"));
  btnNextFrame->setToolTip(QStringLiteral("Next frame"));
  connect(btnNextFrame, &QToolButton::clicked, this, [this] { stepFrame(1); });
  btnPlay = new QToolButton(this);
  btnPlay->setText(QStringLiteral("Play"));
  btnPlay->setCheckable(true);
  // Code that checks or unchecks the button (pause, updateControls) does so under FUpdating, so
  // play and pause are not called back.
  connect(btnPlay, &QToolButton::toggled, this, [this](bool on) {
    if (FUpdating) return;
    if (on) {
      play();
    } else {
      pause();
    }
  });
  cmbTemplate = new QComboBox(this);
  cmbTemplate->addItem(QStringLiteral("Off"), static_cast<int>(TTemplateMode::Off));
  cmbTemplate->addItem(QStringLiteral("As it is"), static_cast<int>(TTemplateMode::AsIs));
  cmbTemplate->addItem(QStringLiteral("Applied"), static_cast<int>(TTemplateMode::Applied));
  cmbTemplate->setToolTip(QStringLiteral("The outfit's colour template"));
  connect(cmbTemplate, &QComboBox::currentIndexChanged, this, [this](int item) {
    if (!FUpdating && item >= 0) {
      // Each item carries its mode as data, so the item order need not follow the enum's order.
      setTemplateMode(static_cast<TTemplateMode>(cmbTemplate->itemData(item).toInt()));
    }
  });
  auto* colours = new QHBoxLayout;
  colours->setSpacing(2);
  for (std::size_t part = 0; part < objects::kOutfitPartCount; ++part) {
    auto* button = new QToolButton(this);
    button->setToolTip(QString::fromLatin1(kPartNames[part]));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    auto* swatches = new QWidgetAction(menu);
    // Each part's menu holds a palette grid; a pick closes the menu, then sets the colour for the
    // part captured by value.
    swatches->setDefaultWidget(new TPaletteGrid([this, part, menu](std::size_t index) {
      menu->close();
      pickPaletteColour(static_cast<TOutfitPart>(part), index);
    }));
    menu->addAction(swatches);
    menu->addAction(QStringLiteral("Other colour..."), this,
                    [this, part] { pickOtherColour(static_cast<TOutfitPart>(part)); });
    button->setMenu(menu);
    btnColour[part] = button;
    colours->addWidget(button);
  }
  colours->addStretch(1);

  auto* frameRow = new QHBoxLayout;
  frameRow->setSpacing(2);
  frameRow->addWidget(btnPreviousFrame);
  frameRow->addWidget(spnFrame);
  frameRow->addWidget(btnNextFrame);
  frameRow->addWidget(btnPlay);
  frameRow->addStretch(1);
  auto* controls = new QFormLayout;
  controls->setContentsMargins(0, 0, 0, 0);
  controls->setVerticalSpacing(2);
  controls->addRow(QStringLiteral("Zoom:"), spnZoom);
  controls->addRow(QStringLiteral("Direction:"), cmbDirection);
  controls->addRow(QStringLiteral("Addons:"), spnAddon);
  controls->addRow(QStringLiteral("Mount:"), spnMount);
  controls->addRow(QStringLiteral("Group:"), cmbGroup);
  controls->addRow(QStringLiteral("Frame:"), frameRow);
  auto* templateRow = new QHBoxLayout;
  templateRow->setSpacing(4);
  templateRow->addWidget(cmbTemplate);
  templateRow->addLayout(colours, 1);
  controls->addRow(QStringLiteral("Colours:"), templateRow);

  tblProperties = new QTableWidget(0, 2, this);
  tblProperties->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
  tblProperties->horizontalHeader()->setStretchLastSection(true);
  tblProperties->verticalHeader()->hide();
  tblProperties->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblProperties->setSelectionMode(QAbstractItemView::NoSelection);
  tblSprites = new QTableWidget(0, 0, this);
  tblSprites->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblSprites->setSelectionMode(QAbstractItemView::SingleSelection);
  tblSprites->setToolTip(QStringLiteral("Click a tile to select its sprite in the list"));
  connect(tblSprites, &QTableWidget::cellClicked, this, &TfrmObjects::spriteTileClicked);
  btnSelectSprites = new QPushButton(QStringLiteral("Select sprites of this object"), this);
  connect(btnSelectSprites, &QPushButton::clicked, this, &TfrmObjects::selectSpritesOfObject);
  btnSelectSelected =
      new QPushButton(QStringLiteral("Select sprites of the selected objects"), this);
  connect(btnSelectSelected, &QPushButton::clicked, this,
          &TfrmObjects::selectSpritesOfSelectedObjects);
  // Right-clicking the grid shows its own actions, the two added below.
  grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* selectOne = new QAction(QStringLiteral("Select sprites of this object"), grid);
  connect(selectOne, &QAction::triggered, this, &TfrmObjects::selectSpritesOfObject);
  auto* selectAll = new QAction(QStringLiteral("Select sprites of the selected objects"), grid);
  connect(selectAll, &QAction::triggered, this, &TfrmObjects::selectSpritesOfSelectedObjects);
  grid->addAction(selectOne);
  grid->addAction(selectAll);

  auto* details = new QWidget(this);
  auto* side = new QVBoxLayout(details);
  side->setContentsMargins(0, 0, 0, 0);
  side->setSpacing(4);
  side->addWidget(lblObject);
  side->addWidget(scroller, 3);
  side->addLayout(controls);
  side->addWidget(tblProperties, 2);
  side->addWidget(tblSprites, 2);
  side->addWidget(btnSelectSprites);
  side->addWidget(btnSelectSelected);
  auto* detailScroller = new QScrollArea(this);
  detailScroller->setWidget(details);
  // Resizable and without a horizontal bar, so the details follow the width of their side of the
  // splitter and scroll only vertically.
  detailScroller->setWidgetResizable(true);
  detailScroller->setFrameShape(QFrame::NoFrame);
  detailScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(grid);
  splitter->addWidget(detailScroller);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setChildrenCollapsible(false);

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(QStringLiteral("ID:"), this));
  search->addWidget(edtSearch, 1);
  search->addWidget(btnSearch);
  search->addSpacing(8);
  search->addWidget(new QLabel(QStringLiteral("With:"), this));
  search->addWidget(cmbFilter, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(tabCategory);
  layout->addLayout(search);
  layout->addWidget(splitter, 1);
  layout->addWidget(lblInfo);

  // The sprites the pictures are made of.
  TSpriteListModel* const sprites = main.spriteListModel;
  // Any change to the sprite list, an edit, reset, insert or remove, redraws the pictures built
  // from it.
  connect(sprites, &QAbstractItemModel::dataChanged, this, &TfrmObjects::spritesChanged);
  connect(sprites, &QAbstractItemModel::modelReset, this, &TfrmObjects::spritesChanged);
  connect(sprites, &QAbstractItemModel::rowsInserted, this, &TfrmObjects::spritesChanged);
  connect(sprites, &QAbstractItemModel::rowsRemoved, this, &TfrmObjects::spritesChanged);
  connect(&main, &TfrmMain::objectsChanged, this, &TfrmObjects::objectsChanged);

  // Icons for the default colours; setColour keeps them in step after that.
  for (std::size_t part = 0; part < objects::kOutfitPartCount; ++part) {
    btnColour[part]->setIcon(swatchIcon(FView.colours[part]));
  }
  // Fills the window from whatever object file is already open.
  objectsChanged();
}

TfrmObjects::~TfrmObjects() {
  // FPictures belongs to this window and is destroyed before the child widgets the base class
  // deletes, so the grid and the model let go of the pictures and the file first.
  grid->setPictures(nullptr);
  model->setObjects(nullptr);
}

QSize TfrmObjects::sizeHint() const { return QSize(640, 520); }

void TfrmObjects::closeEvent(QCloseEvent* event) {
  TfrmMain& main = mainWindow();
  // Clears the main window's pointer only when it still names this window; stopping the timer
  // keeps tick from running after the close.
  if (main.objectsDialog == this) main.objectsDialog = nullptr;
  FTimer->stop();
  event->accept();
}

void TfrmObjects::objectsChanged() {
  const TOpenObjects* const open = mainWindow().core().objects.get();
  // No open objects gives a null file, and the window then shows empty.
  const objects::TObjectFile* const file = open ? &open->file() : nullptr;
  // Nothing may look at the file that went before: the pictures and the rows let it go first.
  FPictures->setObjects(file);
  model->setObjects(file);
  // Clears the current object, whose index belonged to the old file.
  showIndex(std::nullopt);
  rebuildFilter();
  if (!file) {
    setWindowTitle(QStringLiteral("Objects"));
    lblInfo->setText(QStringLiteral("No object file open"));
  } else {
    setWindowTitle(QStringLiteral("Objects - %1").arg(QString::fromStdString(open->fileName())));
    showCount();
  }
  // Starts at the top with the first row current, which runs showIndex for it through
  // currentChanged.
  grid->verticalScrollBar()->setValue(0);
  if (file && model->rowCount() > 0) {
    grid->selectionModel()->setCurrentIndex(model->index(0), QItemSelectionModel::ClearAndSelect);
  }
}

void TfrmObjects::rebuildFilter() {
  // Raised for the whole function, early return included, so clearing and filling the box does not
  // call setFilter through its signal.
  const QScopedValueRollback updating(FUpdating, true);
  // The property chosen before, kept so it can be chosen again if the new file's family still has
  // it.
  const QString chosen = cmbFilter->currentIndex() > 0 ? cmbFilter->currentText() : QString();
  cmbFilter->clear();
  cmbFilter->addItem(QStringLiteral("All objects"));
  const objects::TObjectFile* const file = model->objects();
  if (!file) return;
  QStringList names;
  for (std::size_t p = 0; p < objects::kPropertyCount; ++p) {
    const auto property = static_cast<objects::TProperty>(p);
    // Only properties the file's family knows are offered.
    if (!objects::propertyIn(file->layout().family, property)) continue;
    const std::string_view name = objects::propertyName(property);
    names << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  names.sort(Qt::CaseInsensitive);
  cmbFilter->addItems(names);
  // again > 0 leaves out item 0, so the choice is restored only for a real property; otherwise the
  // model's filter is cleared with the box back on "All objects".
  const int again = chosen.isEmpty() ? -1 : cmbFilter->findText(chosen);
  cmbFilter->setCurrentIndex(again > 0 ? again : 0);
  model->setFilter(again > 0 ? objects::propertyNamed(chosen.toStdString()) : std::nullopt);
}

// Shows the number of rows of the category, and when filtered, the property and the category's
// full count from the header.
void TfrmObjects::showCount() {
  if (!model->objects()) return;
  const std::string noun(objects::categoryName(model->category()));
  std::string text = counted(static_cast<std::uint64_t>(model->rowCount()), noun);
  if (model->filter()) {
    text += " with " + std::string(objects::propertyName(*model->filter())) + " of " +
            groupedNumber(model->objects()->header().count(model->category()));
  }
  lblInfo->setText(QString::fromStdString(text));
}

objects::TObjectCategory TfrmObjects::category() const { return model->category(); }

void TfrmObjects::setCategory(objects::TObjectCategory category) {
  {
    const QScopedValueRollback updating(FUpdating, true);
    // Set under FUpdating so the tab's handler does not call this again.
    tabCategory->setCurrentIndex(static_cast<int>(category));
  }
  // Nothing to redo when the category is already shown with rows and a current object, such as a
  // click on the tab already chosen.
  if (category == model->category() && model->rowCount() > 0 && FIndex) return;
  showIndex(std::nullopt);
  model->setCategory(category);
  grid->verticalScrollBar()->setValue(0);
  showCount();
  if (model->rowCount() > 0) {
    grid->selectionModel()->setCurrentIndex(model->index(0), QItemSelectionModel::ClearAndSelect);
  }
}

// An unknown name, or one the file's family lacks, only shows a message and returns false with the
// filter unchanged. Otherwise the current object is kept if the new filter still shows it, else
// the first row becomes current.
bool TfrmObjects::setFilter(const QString& propertyName) {
  std::optional<objects::TProperty> property;
  if (!propertyName.isEmpty()) {
    property = objects::propertyNamed(propertyName.trimmed().toStdString());
    const objects::TObjectFile* const file = model->objects();
    if (!property || (file && !objects::propertyIn(file->layout().family, *property))) {
      lblInfo->setText(QStringLiteral("No property is named \"%1\".").arg(propertyName));
      return false;
    }
  }
  {
    const QScopedValueRollback updating(FUpdating, true);
    // The box is moved to match without firing setFilter; a name the box lacks falls back to item
    // 0.
    const int item = property ? cmbFilter->findText(propertyName.trimmed()) : 0;
    cmbFilter->setCurrentIndex(std::max(0, item));
  }
  // The current ID is read before showIndex clears FIndex.
  const std::optional<std::uint32_t> keep =
      FIndex ? std::optional(model->objects()->idOf(*FIndex)) : std::nullopt;
  showIndex(std::nullopt);
  model->setFilter(property);
  showCount();
  grid->verticalScrollBar()->setValue(0);
  std::optional<int> row = keep ? model->rowOf(*keep) : std::nullopt;
  if (!row && model->rowCount() > 0) row = 0;
  if (row) {
    const QModelIndex index = model->index(*row);
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    grid->scrollTo(index);
  }
  return true;
}

// Searches only the shown category. A miss says whether the object exists but the filter hides it,
// or does not exist; a hit makes it current and showCount puts back the count over any earlier
// message.
void TfrmObjects::btnSearchClick() {
  const std::optional<std::uint32_t> id = typedId(edtSearch->text());
  if (!id) return;
  const objects::TObjectFile* const file = model->objects();
  if (!file) return;
  const std::optional<int> row = model->rowOf(*id);
  const std::string name = objects::objectName(model->category(), *id);
  if (!row) {
    const bool exists = file->indexOf(model->category(), *id).has_value();
    lblInfo->setText(QString::fromStdString(exists ? "The filter hides " + name + "."
                                                   : "There is no " + name + "."));
    return;
  }
  const QModelIndex index = model->index(*row);
  grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  grid->scrollTo(index, QAbstractItemView::EnsureVisible);
  showCount();
}

// Shows any object of any category: switches the tab and clears the filter only when they keep it
// out of view. Returns false when the file lacks it.
bool TfrmObjects::showObject(objects::TObjectCategory category, std::uint32_t id) {
  const objects::TObjectFile* const file = model->objects();
  if (!file || !file->indexOf(category, id)) {
    lblInfo->setText(
        QString::fromStdString("There is no " + objects::objectName(category, id) + "."));
    return false;
  }
  if (category != model->category()) setCategory(category);
  if (!model->rowOf(id)) setFilter(QString());
  const std::optional<int> row = model->rowOf(id);
  if (!row) return false;
  const QModelIndex index = model->index(*row);
  grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  grid->scrollTo(index, QAbstractItemView::EnsureVisible);
  return true;
}

void TfrmObjects::currentChanged() {
  const QModelIndex current = grid->currentIndex();
  showIndex(current.isValid() ? model->objectAt(current.row()) : std::nullopt);
}

void TfrmObjects::showIndex(std::optional<std::size_t> index) {
  // A failed decode leaves FObject empty, so the window shows the index with no picture and empty
  // details.
  FIndex = index;
  FObject.reset();
  if (index) {
    objects::TObject object;
    if (FPictures->decode(*index, object)) FObject = std::move(object);
  }
  // A new object starts from its default view; the template and the colours stay.
  if (FObject) {
    objects::TObjectView view = objects::defaultView(*FObject);
    view.templateMode = FView.templateMode;
    view.colours = FView.colours;
    FView = view;
  }
  const objects::TSpriteBlock* const block =
      FObject ? objects::viewBlock(*FObject, FView) : nullptr;
  // An animated object starts playing as soon as it is shown.
  FPlaying = block && block->shape.frames > 1;
  // The timing and start time are taken before viewChanged, so the first picture drawn is the
  // frame the clock gives.
  restartAnimation();
  fillProperties();
  viewChanged();
}

const objects::TObject* TfrmObjects::currentObject() const noexcept {
  return FObject ? &*FObject : nullptr;
}

// An empty bitmap counts as no picture: the canvas shows its background and the label says it
// draws nothing.
const TBitmap32* TfrmObjects::picture() const noexcept {
  return FPicture && !FPicture->empty() ? FPicture.get() : nullptr;
}

void TfrmObjects::setZoom(int zoom) {
  FZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  {
    const QScopedValueRollback updating(FUpdating, true);
    spnZoom->setValue(FZoom);
  }
  canvas->resize(canvas->sizeHint());
  canvas->update();
}

void TfrmObjects::setDirection(int x) {
  // Only bounded to a byte here; viewChanged then clamps the view to the object's shape.
  FView.x = static_cast<std::uint8_t>(std::clamp(x, 0, 255));
  viewChanged();
}

void TfrmObjects::setAddon(int y) {
  FView.y = static_cast<std::uint8_t>(std::clamp(y, 0, 255));
  viewChanged();
}

void TfrmObjects::setMount(int z) {
  FView.z = static_cast<std::uint8_t>(std::clamp(z, 0, 255));
  viewChanged();
}

void TfrmObjects::setGroup(std::size_t group) {
  // A new group starts at its first frame; playing goes on if it already was, or if the button is
  // checked and the new group has more than one frame.
  FView.group = group;
  FView.frame = 0;
  if (FObject) FView = objects::clampedView(*FObject, FView);
  const objects::TSpriteBlock* const block =
      FObject ? objects::viewBlock(*FObject, FView) : nullptr;
  FPlaying = FPlaying || (block && block->shape.frames > 1 && btnPlay->isChecked());
  restartAnimation();
  viewChanged();
}

void TfrmObjects::setFrame(int frame) {
  // Choosing a frame by hand stops playback.
  pause();
  FView.frame = static_cast<std::uint8_t>(std::clamp(frame, 0, 255));
  viewChanged();
}

void TfrmObjects::stepFrame(int by) {
  const objects::TSpriteBlock* const block =
      FObject ? objects::viewBlock(*FObject, FView) : nullptr;
  if (!block) return;
  const int frames = std::max<int>(1, block->shape.frames);
  // Wraps both ways: with 4 frames, frame 0 stepped by -1 gives ((-1 % 4) + 4) % 4 = 3, and frame
  // 3 stepped by +1 gives 0. The second modulo is needed because % keeps the sign of a negative
  // left side.
  setFrame(((FView.frame + by) % frames + frames) % frames);
}

void TfrmObjects::setTemplateMode(objects::TTemplateMode mode) {
  FView.templateMode = mode;
  viewChanged();
}

void TfrmObjects::setColour(objects::TOutfitPart part, TColor32 colour) {
  const auto k = static_cast<std::size_t>(part);
  // Alpha forced full, as for every colour shown.
  FView.colours[k] = colour | 0xFF000000u;
  btnColour[k]->setIcon(swatchIcon(FView.colours[k]));
  viewChanged();
}

void TfrmObjects::pickPaletteColour(objects::TOutfitPart part, std::size_t paletteIndex) {
  // Grid cells beyond the palette's size are ignored.
  if (paletteIndex >= objects::kOutfitPaletteSize) return;
  setColour(part, objects::outfitPalette()[paletteIndex]);
}

void TfrmObjects::pickOtherColour(objects::TOutfitPart part) {
  if (!FChooseColour) return;
  const std::optional<QColor> chosen =
      FChooseColour(qColour(FView.colours[static_cast<std::size_t>(part)]), this);
  // Nothing changes when the chooser gives no colour.
  if (chosen && chosen->isValid()) setColour(part, colourOf(*chosen));
}

void TfrmObjects::setClock(TClock clock) {
  FClock = std::move(clock);
  restartAnimation();
}

void TfrmObjects::play() {
  // Plays only a block with more than one frame; otherwise FPlaying ends false and updateControls
  // shows the button unchecked.
  const objects::TSpriteBlock* const block =
      FObject ? objects::viewBlock(*FObject, FView) : nullptr;
  FPlaying = block && block->shape.frames > 1;
  restartAnimation();
  viewChanged();
}

void TfrmObjects::pause() {
  FPlaying = false;
  FTimer->stop();
  // The button is unchecked under FUpdating so its toggled handler does not call pause again.
  const QScopedValueRollback updating(FUpdating, true);
  btnPlay->setChecked(false);
  btnPlay->setText(QStringLiteral("Play"));
}

void TfrmObjects::restartAnimation() {
  FTimer->stop();
  const objects::TSpriteBlock* const block =
      FObject ? objects::viewBlock(*FObject, FView) : nullptr;
  // With no block the timing is a default one; without a clock the start time is 0.
  FTiming = block ? objects::frameTiming(*block) : objects::TFrameTiming{};
  FStart = FClock ? FClock() : 0;
  if (!FPlaying) return;
  const std::uint64_t now = FStart;
  // The frame at elapsed time 0, and the time until it changes, start the run.
  const objects::TFrameAt at = objects::frameAt(FTiming, now, 0);
  FView.frame = static_cast<std::uint8_t>(at.frame);
  scheduleTick(at.untilNext);
}

void TfrmObjects::scheduleTick(std::uint64_t in) {
  // Zero means the frame will not change again, so the timer stays stopped.
  if (!FPlaying || in == 0) return;
  // Capped at one minute so the int conversion cannot overflow; a longer frame is just rechecked
  // by tick after a minute.
  FTimer->start(static_cast<int>(std::min<std::uint64_t>(in, 60000)));
}

void TfrmObjects::tick() {
  if (!FPlaying || !FClock) return;
  const std::uint64_t now = FClock();
  // Elapsed time from the start, taken as 0 if the clock now reads earlier than the start.
  const objects::TFrameAt at = objects::frameAt(FTiming, now, now >= FStart ? now - FStart : 0);
  // Rescheduled before the return below, so the timer keeps running while a frame lasts past one
  // tick.
  scheduleTick(at.untilNext);
  if (at.frame == FView.frame) return;
  FView.frame = static_cast<std::uint8_t>(at.frame);
  // Only the frame moved on: the picture, the frame box and the tiles follow, nothing else.
  recompose();
  {
    const QScopedValueRollback updating(FUpdating, true);
    // Set under FUpdating so the box does not call setFrame, which would pause.
    spnFrame->setValue(FView.frame + 1);
  }
  fillSprites();
}

void TfrmObjects::spritesChanged() {
  FPictures->spritesChanged();
  // The grid draws alpha the same way the sprite list now does.
  grid->setStoresAlpha(mainWindow().spriteListModel->storesAlpha());
  grid->viewport()->update();
  recompose();
}

void TfrmObjects::viewChanged() {
  // Clamping comes first, so the picture, the controls and the tiles all use a view the object
  // has.
  if (FObject) FView = objects::clampedView(*FObject, FView);
  recompose();
  // After recompose, as the label reads picture() to say whether anything is drawn.
  updateControls();
  fillSprites();
}

void TfrmObjects::recompose() {
  FPicture = FObject ? FPictures->compose(*FObject, FView) : nullptr;
  canvas->resize(canvas->sizeHint());
  canvas->update();
}

void TfrmObjects::updateControls() {
  // Every control is set under FUpdating, so refilling the boxes calls no setter.
  const QScopedValueRollback updating(FUpdating, true);
  const objects::TObject* const object = currentObject();
  const objects::TSpriteBlock* const block = object ? objects::viewBlock(*object, FView) : nullptr;
  const objects::TBlockShape shape = block ? block->shape : objects::TBlockShape{};
  const bool outfit = object && object->category == TObjectCategory::Outfit;

  cmbDirection->clear();
  // One entry per X pattern: named directions for a four-direction outfit, else 1, 2, 3 and so on.
  for (int x = 0; x < shape.patternX; ++x) {
    cmbDirection->addItem(outfit && shape.patternX == 4 ? QString::fromLatin1(kDirections[x])
                                                        : QString::number(x + 1));
  }
  cmbDirection->setCurrentIndex(FView.x);
  cmbDirection->setEnabled(block && shape.patternX > 1);
  spnAddon->setRange(0, std::max(0, shape.patternY - 1));
  spnAddon->setValue(FView.y);
  spnAddon->setEnabled(block && shape.patternY > 1);
  spnMount->setRange(0, std::max(0, shape.patternZ - 1));
  spnMount->setValue(FView.z);
  spnMount->setEnabled(block && shape.patternZ > 1);
  cmbGroup->clear();
  if (object) {
    for (const objects::TFrameGroup& group : object->groups) {
      // Group labels: an ungrouped object has one group, "(one)"; type 0 is "Idle", 1 "Moving",
      // any other its number.
      cmbGroup->addItem(!object->grouped  ? QStringLiteral("(one)")
                        : group.type == 0 ? QStringLiteral("Idle")
                        : group.type == 1 ? QStringLiteral("Moving")
                                          : QStringLiteral("Group %1").arg(group.type));
    }
  }
  cmbGroup->setCurrentIndex(static_cast<int>(FView.group));
  cmbGroup->setEnabled(object && object->groups.size() > 1);
  spnFrame->setRange(1, std::max(1, static_cast<int>(shape.frames)));
  spnFrame->setValue(FView.frame + 1);
  spnFrame->setSuffix(QStringLiteral(" of %1").arg(std::max(1, static_cast<int>(shape.frames))));
  const bool animated = block && shape.frames > 1;
  spnFrame->setEnabled(animated);
  btnPreviousFrame->setEnabled(animated);
  btnNextFrame->setEnabled(animated);
  btnPlay->setEnabled(animated);
  btnPlay->setChecked(FPlaying);
  btnPlay->setText(FPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
  // Colours apply only to an outfit with more than one layer, and the colour buttons only in
  // Applied mode.
  const bool templated = outfit && shape.layers > 1;
  cmbTemplate->setEnabled(templated);
  cmbTemplate->setCurrentIndex(cmbTemplate->findData(static_cast<int>(FView.templateMode)));
  for (QToolButton* button : btnColour) {
    button->setEnabled(templated && FView.templateMode == TTemplateMode::Applied);
  }
  btnSelectSprites->setEnabled(object != nullptr);
  btnSelectSelected->setEnabled(model->objects() != nullptr);

  if (!object) {
    lblObject->setText(model->objects() ? QString() : QStringLiteral("No object file open"));
    return;
  }
  QString text = QString::fromStdString(objects::objectName(object->category, object->id));
  if (block) {
    text += QStringLiteral(": %1x%2 tiles").arg(shape.width).arg(shape.height);
    if (shape.layers > 1) text += QStringLiteral(", %1 layers").arg(shape.layers);
    text += QStringLiteral(", patterns %1x%2x%3")
                .arg(shape.patternX)
                .arg(shape.patternY)
                .arg(shape.patternZ);
    // "1 frame", else "n frames".
    text += QStringLiteral(", %1 frame%2").arg(shape.frames).arg(shape.frames == 1 ? "" : "s");
    if (shape.frames > 1) {
      text +=
          FTiming.synchronous ? QStringLiteral(", synchronous") : QStringLiteral(", asynchronous");
      // A loop count of -1 shows as ping-pong, a positive count as that many loops; 0 adds
      // nothing.
      if (FTiming.loops == -1) {
        text += QStringLiteral(", ping-pong");
      } else if (FTiming.loops > 0) {
        text += QStringLiteral(", %1 loops").arg(FTiming.loops);
      }
    }
  }
  if (!picture()) text += QStringLiteral(" (draws nothing)");
  lblObject->setText(text);
}

void TfrmObjects::fillProperties() {
  tblProperties->setRowCount(0);
  const objects::TObject* const object = currentObject();
  if (!object || !model->objects()) return;
  const objects::TObjectLayout& layout = model->objects()->layout();
  // One row per property, named in the first column and formatted by propertyValue in the second.
  tblProperties->setRowCount(static_cast<int>(object->properties.size()));
  int row = 0;
  for (const objects::TObjectProperty& property : object->properties) {
    const std::string_view name = objects::propertyName(property.property);
    tblProperties->setItem(row, 0,
                           new QTableWidgetItem(QString::fromLatin1(
                               name.data(), static_cast<qsizetype>(name.size()))));
    tblProperties->setItem(row, 1, new QTableWidgetItem(propertyValue(property, layout)));
    ++row;
  }
  tblProperties->resizeColumnToContents(0);
}

void TfrmObjects::fillSprites() {
  const objects::TObject* const object = currentObject();
  const objects::TSpriteBlock* const block = object ? objects::viewBlock(*object, FView) : nullptr;
  // A block whose sprite list does not match its shape's count is shown as an empty table, so the
  // indexing below stays in range.
  if (!block || block->sprites.size() != block->shape.spriteCount()) {
    tblSprites->clear();
    tblSprites->setRowCount(0);
    tblSprites->setColumnCount(0);
    return;
  }
  const objects::TBlockShape& shape = block->shape;
  // Each layer's tiles as they draw: tile (0, 0) bottom right, one table row per row of tiles.
  // A table of the same shape keeps its items, which only change their IDs (a frame played).
  const bool same = tblSprites->columnCount() == shape.width &&
                    tblSprites->rowCount() == shape.layers * shape.height;
  if (!same) {
    tblSprites->clear();
    tblSprites->setColumnCount(shape.width);
    tblSprites->setRowCount(shape.layers * shape.height);
    QStringList rows;
    for (int layer = 0; layer < shape.layers; ++layer) {
      for (int line = 0; line < shape.height; ++line) {
        rows << (shape.layers > 1 ? QStringLiteral("Layer %1").arg(layer + 1)
                                  : QString::number(line + 1));
      }
    }
    tblSprites->setVerticalHeaderLabels(rows);
  }
  for (int layer = 0; layer < shape.layers; ++layer) {
    for (int line = 0; line < shape.height; ++line) {
      for (int column = 0; column < shape.width; ++column) {
        // Column and line are mirrored into tile place: with width 2, column 0 shows tile w = 1
        // and column 1 shows w = 0, so tile (0, 0) lands bottom right.
        objects::TSpritePlace place = objects::viewPlace(FView, static_cast<std::uint8_t>(layer));
        place.w = static_cast<std::uint8_t>(shape.width - 1 - column);
        place.h = static_cast<std::uint8_t>(shape.height - 1 - line);
        const std::uint32_t sprite = block->sprites[objects::spriteIndex(shape, place)];
        const int row = layer * shape.height + line;
        QTableWidgetItem* item = tblSprites->item(row, column);
        if (!item) {
          item = new QTableWidgetItem;
          item->setTextAlignment(Qt::AlignCenter);
          tblSprites->setItem(row, column, item);
        }
        // Only changed items are written; the empty-text test also covers a new item, whose
        // missing data reads as 0 and would otherwise match sprite 0 and stay blank.
        if (item->data(Qt::UserRole).value<quint32>() != sprite || item->text().isEmpty()) {
          item->setText(QString::number(sprite));
          item->setData(Qt::UserRole, QVariant::fromValue<quint32>(sprite));
        }
      }
    }
  }
}

void TfrmObjects::spriteTileClicked(int row, int column) {
  const QTableWidgetItem* const item = tblSprites->item(row, column);
  if (!item) return;
  const auto sprite = item->data(Qt::UserRole).value<quint32>();
  // Sprite ID 0 stands for no sprite, so there is nothing to select.
  if (sprite == 0) {
    mainWindow().statusLine().report("That tile is transparent: it draws no sprite");
    return;
  }
  FSelection.selectSprites({sprite}, "the tile");
}

std::vector<std::uint32_t> TfrmObjects::spritesOf(const objects::TObject& object) {
  // Gathers the sprites of every group of the object, sorted, without duplicates and without 0.
  std::vector<std::uint32_t> sprites;
  for (const objects::TFrameGroup& group : object.groups) {
    sprites.insert(sprites.end(), group.block.sprites.begin(), group.block.sprites.end());
  }
  std::sort(sprites.begin(), sprites.end());
  sprites.erase(std::unique(sprites.begin(), sprites.end()), sprites.end());
  sprites.erase(std::remove(sprites.begin(), sprites.end(), 0u), sprites.end());
  return sprites;
}

void TfrmObjects::selectSpritesOfObject() {
  const objects::TObject* const object = currentObject();
  if (!object) return;
  FSelection.selectSprites(spritesOf(*object), objects::objectName(object->category, object->id));
}

std::array<std::vector<std::uint32_t>, objects::kObjectCategoryCount> TfrmObjects::selectedObjects()
    const {
  // IDs of the selected objects per category, each list sorted; empty when no object file is open.
  std::array<std::vector<std::uint32_t>, objects::kObjectCategoryCount> chosen;
  const TOpenObjects* const open = mainWindow().core().objects.get();
  if (!open) return chosen;
  std::set<int> rows;
  for (const QItemSelectionRange& range : grid->selectionModel()->selection()) {
    // A set merges overlapping ranges and sorts the rows.
    for (int row = range.top(); row <= range.bottom(); ++row) rows.insert(row);
  }
  for (const int row : rows) {
    const std::optional<std::size_t> index = model->objectAt(row);
    // Rows whose index is missing or past the file's end are skipped.
    if (!index || *index >= open->file().size()) continue;
    chosen[static_cast<std::size_t>(open->file().categoryOf(*index))].push_back(
        open->file().idOf(*index));
  }
  for (auto& ids : chosen) std::sort(ids.begin(), ids.end());
  return chosen;
}

void TfrmObjects::selectSpritesOfSelectedObjects() {
  // Decodes each selected object and selects the union of their sprites; objects that fail to
  // decode are skipped, and with none left nothing changes.
  std::set<int> rows;
  for (const QItemSelectionRange& range : grid->selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.insert(row);
  }
  std::vector<std::uint32_t> sprites;
  std::size_t objectsSeen = 0;
  std::string only;
  for (const int row : rows) {
    const std::optional<std::size_t> index = model->objectAt(row);
    objects::TObject object;
    if (!index || !FPictures->decode(*index, object)) continue;
    const std::vector<std::uint32_t> drawn = spritesOf(object);
    sprites.insert(sprites.end(), drawn.begin(), drawn.end());
    only = objects::objectName(object.category, object.id);
    ++objectsSeen;
  }
  if (objectsSeen == 0) return;
  // The status line names the object when there is one, else gives the number of objects.
  FSelection.selectSprites(std::move(sprites),
                           objectsSeen == 1 ? only : counted(objectsSeen, "object"));
}

}  // namespace tess
