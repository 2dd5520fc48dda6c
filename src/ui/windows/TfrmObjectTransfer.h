#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/objectExport.h"
#include "objects/objectTypes.h"
#include "ui/FileChooser.h"
#include "ui/windows/ChildWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tess {

// Objects moved between the open pair and another: Import brings chosen objects of another
// client's pair into the open one as one step of the history; Export writes chosen objects of the
// open pair, with just their sprites, as a small new pair of a chosen version. Both choose the
// objects by ID lists per category ("100-120,305") and name the other pair by its sprite file,
// its object file found beside it.
class TfrmObjectTransfer : public TChildWindow {
  Q_OBJECT

 public:
  enum class Mode { Import, Export };
  TfrmObjectTransfer(TfrmMain& main, Mode mode);
  ~TfrmObjectTransfer() override;

  Mode mode() const noexcept { return FMode; }
  // The lists as the objects window's selection names them (Export).
  void chooseSelected(const TObjectChoice& chosen);

  void btnSprClick();
  void btnDatClick();
  void btnExecuteClick();

  QSize sizeHint() const override { return {425, 196}; }

  QLineEdit* edtSpr = nullptr;
  QPushButton* btnSpr = nullptr;
  QLineEdit* edtDat = nullptr;
  QPushButton* btnDat = nullptr;
  QComboBox* cmbVersion = nullptr;  // Export only
  // Items, outfits, effects, missiles.
  std::array<QLineEdit*, objects::kObjectCategoryCount> edtIds{};
  QPushButton* btnExecute = nullptr;
  TFileDialogSetup SprDialog;
  TFileDialogSetup DatDialog;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The object file that goes with the sprite file typed, unless one was typed or chosen.
  void followSpriteFile();
  // The objects the lists name in `from`; false after saying why.
  [[nodiscard]] bool chosenIn(const objects::TObjectFile& from, TObjectChoice& chosen) const;
  void runImport();
  void runExport();

  Mode FMode;
  // The object file's name was set by the sprite file's, not by the user.
  bool FDatFollows = true;
};

}  // namespace tess
