#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/objectAnimation.h"
#include "objects/objectTypes.h"
#include "objects/objectView.h"
#include "ui/windows/ChildWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabBar;
class QTableWidget;
class QTimer;
class QToolButton;

namespace tess {

class TBitmap32;
class TfrmObjects;
class TObjectPictures;
class TObjectsGridModel;
class TObjectsGridView;

// What the objects window does to the sprite list: selects the sprites an object draws, in
// place of the selection, and brings the first into view. Sprite IDs beyond the sprite file's
// count are left out and counted on the status line.
class TObjectSpriteSelection {
 public:
  explicit TObjectSpriteSelection(TfrmMain& main) : FMain(main) {}

  // Selects the sprites `ids` (0s and repeats left out) in the list; `whose` names what draws
  // them in the status line ("item 100", "3 objects"). Returns how many were selected.
  std::size_t selectSprites(std::vector<std::uint32_t> ids, const std::string& whose);
  // The list's row of sprite `id`, or none.
  [[nodiscard]] std::optional<int> rowOfSprite(std::uint32_t id) const;

 private:
  TfrmMain& FMain;
};

// The picture of the objects window's current object: over the checkerboard, one block of
// zoom x zoom logical pixels per pixel.
class TObjectCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit TObjectCanvas(TfrmObjects& window);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TfrmObjects& FWindow;
};

// The objects of the object file open beside the sprite file: a grid of one category's objects
// (items, outfits, effects, missiles), a search by ID and a filter by property, and for the
// current object its picture (zoomed, animated, in any direction, addon, mount, group and frame,
// an outfit's colour template off, as it is or applied in four colours), its properties and the
// sprite IDs of the tiles it draws. It follows TfrmMain::objectsChanged and objectRequested.
class TfrmObjects : public TChildWindow {
  Q_OBJECT

 public:
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 8;

  // Milliseconds on the clock every view shares (since a fixed moment); the animation asks it.
  using TClock = std::function<std::uint64_t()>;
  // Asks for any colour, starting from `initial`; none when the user cancels. The program's
  // opens the colour dialog; tests put an answer of their own.
  using TColourChooser =
      std::function<std::optional<QColor>(const QColor& initial, QWidget* owner)>;

  explicit TfrmObjects(TfrmMain& main);
  ~TfrmObjects() override;

  // The object file changed (opened, closed): shows its objects, or "No object file open".
  void objectsChanged();
  // Shows object `id` of `category`: its category, its cell selected and in view, its picture.
  // A filter that hides it is dropped. False, saying why, when the file has no such object.
  bool showObject(objects::TObjectCategory category, std::uint32_t id);

  objects::TObjectCategory category() const;
  void setCategory(objects::TObjectCategory category);
  // The property whose objects alone are shown, by name ("pickupable"); empty shows all.
  // False when the file's family has no property of that name.
  bool setFilter(const QString& propertyName);
  // The search: the ID typed in edtSearch shown, or lblInfo says why not.
  void btnSearchClick();

  // The object shown in the picture, if any, and its place in the file.
  const objects::TObject* currentObject() const noexcept;
  std::optional<std::size_t> currentIndex() const noexcept { return FIndex; }
  // The view the picture shows: group, frame, patterns, template and colours.
  const objects::TObjectView& view() const noexcept { return FView; }
  // The picture as shown (before the zoom); empty when the object draws nothing.
  const TBitmap32* picture() const noexcept;
  int zoom() const noexcept { return FZoom; }
  void setZoom(int zoom);

  // The view's controls, as the user sets them.
  void setDirection(int x);
  void setAddon(int y);
  void setMount(int z);
  void setGroup(std::size_t group);
  void setFrame(int frame);  // pauses
  void stepFrame(int by);    // pauses; wraps around
  void setTemplateMode(objects::TTemplateMode mode);
  void setColour(objects::TOutfitPart part, TColor32 colour);
  // A colour button's choices: one of the palette's, or any colour through the chooser.
  void pickPaletteColour(objects::TOutfitPart part, std::size_t paletteIndex);
  void pickOtherColour(objects::TOutfitPart part);

  // The animation: playing follows the clock, paused holds the frame.
  void play();
  void pause();
  bool playing() const noexcept { return FPlaying; }
  // Looks at the clock and shows the frame it calls for; the timer calls it when the frame is
  // due, tests call it after setting their clock.
  void tick();
  void setClock(TClock clock);
  void setColourChooser(TColourChooser chooser) { FChooseColour = std::move(chooser); }

  // The sprite tile in (row, column) of tblSprites selected in the list.
  void spriteTileClicked(int row, int column);
  // The sprites the current object draws, in every group, frame, pattern and layer; and those
  // of every selected object of the grid.
  void selectSpritesOfObject();
  void selectSpritesOfSelectedObjects();
  // The objects selected in the grid, by category, ascending.
  [[nodiscard]] std::array<std::vector<std::uint32_t>, objects::kObjectCategoryCount>
  selectedObjects() const;
  // The sprite IDs (transparent 0s left out, each once) of `object`.
  static std::vector<std::uint32_t> spritesOf(const objects::TObject& object);

  QSize sizeHint() const override;
  // The objects drawn for the grid and the picture, and the cache of the grid's pictures.
  TObjectPictures& pictures() const noexcept { return *FPictures; }

  QTabBar* tabCategory = nullptr;
  QLineEdit* edtSearch = nullptr;
  QPushButton* btnSearch = nullptr;
  QComboBox* cmbFilter = nullptr;  // "All objects", then the family's property names
  QLabel* lblInfo = nullptr;
  TObjectsGridView* grid = nullptr;
  TObjectsGridModel* model = nullptr;
  QLabel* lblObject = nullptr;  // the current object's name and shape
  QScrollArea* scroller = nullptr;
  TObjectCanvas* canvas = nullptr;
  QSpinBox* spnZoom = nullptr;
  QComboBox* cmbDirection = nullptr;
  QSpinBox* spnAddon = nullptr;
  QSpinBox* spnMount = nullptr;
  QComboBox* cmbGroup = nullptr;
  QSpinBox* spnFrame = nullptr;
  QToolButton* btnPreviousFrame = nullptr;
  QToolButton* btnNextFrame = nullptr;
  QToolButton* btnPlay = nullptr;    // checked while playing
  QComboBox* cmbTemplate = nullptr;  // Off, As it is, Applied
  std::array<QToolButton*, objects::kOutfitPartCount> btnColour{};
  QTableWidget* tblProperties = nullptr;
  QTableWidget* tblSprites = nullptr;
  QPushButton* btnSelectSprites = nullptr;
  QPushButton* btnSelectSelected = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The grid's current cell changed: its object is shown.
  void currentChanged();
  void showIndex(std::optional<std::size_t> index);
  // The sprites changed: pictures go and are composed again.
  void spritesChanged();
  // The view changed: the picture is composed again and the controls follow.
  void viewChanged();
  void recompose();
  void updateControls();
  void fillProperties();
  void fillSprites();
  void restartAnimation();
  void scheduleTick(std::uint64_t in);
  void rebuildFilter();
  void showCount();

  TObjectSpriteSelection FSelection;
  std::unique_ptr<TObjectPictures> FPictures;
  std::optional<std::size_t> FIndex;
  std::optional<objects::TObject> FObject;
  objects::TObjectView FView;
  std::shared_ptr<const TBitmap32> FPicture;
  int FZoom = 4;
  objects::TFrameTiming FTiming;
  bool FPlaying = false;
  std::uint64_t FStart = 0;
  TClock FClock;
  QTimer* FTimer = nullptr;
  TColourChooser FChooseColour;
  bool FUpdating = false;  // set while the program sets the controls
};

}  // namespace tess
