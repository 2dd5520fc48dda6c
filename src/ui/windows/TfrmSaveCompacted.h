#pragma once

#include "ui/FileChooser.h"
#include "ui/windows/ChildWindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tess {

// Writes the open sprite file and its objects as a new pair without the sprites no object draws,
// and with the check box also without sprites equal to one of lower ID. The work in the window
// stays as it is; the new pair is a file of its own.
class TfrmSaveCompacted : public TChildWindow {
  Q_OBJECT

 public:
  explicit TfrmSaveCompacted(TfrmMain& main);
  ~TfrmSaveCompacted() override;

  void btnSprClick();
  void btnSaveClick();
  // Where the objects go beside the sprite file typed now, as the window shows it.
  void showObjectPath();

  QSize sizeHint() const override { return {425, 96}; }

  QLineEdit* edtSpr = nullptr;
  QPushButton* btnSpr = nullptr;
  QLabel* lblObjects = nullptr;
  QCheckBox* chkDedupe = nullptr;
  QPushButton* btnSave = nullptr;
  TFileDialogSetup SaveDialog;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace tess
