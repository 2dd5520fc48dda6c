// The status line: what each command did, in one line, with the notes it gathered, read through
// the main window's status line as the user reads the status bar.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "bitmap/TBitmap32.h"
#include "image/PNG.h"
#include "sprite/TSpriteFile.h"
#include "support/Unprivileged.h"
#include "ui/commands/BulkCommands.h"
#include "ui/commands/EditHistory.h"
#include "ui/views/SpriteListModel.h"
#include "ui/windows/StatusLine.h"
#include "ui/windows/TfrmFileDialog.h"

using tess::TBitmap32;
using tess::TColor32;
using tess::TfrmFileDialog;
using tess::testing::EditorFixture;

namespace {

QStringList statusOf(const EditorFixture& f) { return f.main->statusLine().lines(); }

QString writePng(const EditorFixture& f, const QString& name, int width, int height,
                 tess::TColor32 fill = 0xFF336699u) {
  TBitmap32 picture;
  picture.SetSizeAndFill(width, height, fill);
  const QString path = f.path(name);
  tess::savePngFile(picture, path.toStdString());
  return path;
}

// A plain 32-bit BMP whose fourth bytes are all 0: it comes in fully transparent.
QString writeZeroAlphaBmp(const EditorFixture& f, const QString& name) {
  QByteArray bytes;
  const auto u16 = [&](int v) {
    bytes.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(static_cast<int>(v & 0xFFFF));
    u16(static_cast<int>(v >> 16));
  };
  bytes.append("BM");
  u32(54 + 32 * 32 * 4);
  u32(0);
  u32(54);
  u32(40);
  u32(32);
  u32(32);
  u16(1);
  u16(32);
  u32(0);
  u32(32 * 32 * 4);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int i = 0; i < 32 * 32; ++i) bytes.append("\x10\x20\x30\x00", 4);
  const QString path = f.path(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

// Every sprite's flag and pixels, to show that a command changed nothing.
std::vector<std::pair<bool, std::vector<TColor32>>> pixelsOfFile(const EditorFixture& f) {
  std::vector<std::pair<bool, std::vector<TColor32>>> state;
  for (const auto& sprite : f.core.spriteFile.Sprites) {
    std::vector<TColor32> pixels;
    if (sprite->image()) {
      pixels.assign(sprite->image()->FBits(),
                    sprite->image()->FBits() + sprite->image()->pixelCount());
    }
    state.emplace_back(sprite->isDUmmy, std::move(pixels));
  }
  return state;
}

void selectRows(EditorFixture& f, int first, int last) {
  f.main->SpriteListBox->selectionModel()->select(
      QItemSelection(f.main->spriteListModel->index(first), f.main->spriteListModel->index(last)),
      QItemSelectionModel::ClearAndSelect);
}

}  // namespace

class StatusLineTest : public QObject {
  Q_OBJECT

 private slots:
  void countsAreGroupedAsUsersReadThem() {
    QCOMPARE(tess::groupedNumber(0), std::string("0"));
    QCOMPARE(tess::groupedNumber(999), std::string("999"));
    QCOMPARE(tess::groupedNumber(120100), std::string("120,100"));
    QCOMPARE(tess::groupedNumber(2000000), std::string("2,000,000"));
    QCOMPARE(tess::spriteRange(1, 7), std::string("1 sprite (ID 7)"));
    QCOMPARE(tess::idRange(301, 301), std::string("ID 301"));
    QCOMPARE(tess::idRange(301, 302), std::string("IDs 301\u2013302"));
    QCOMPARE(tess::spriteRange(5, 20001), std::string("5 sprites (IDs 20001\u201320005)"));
  }

  // Add says what it added, brings the first new sprite into view and selects the new ones; an
  // image that was fitted or that comes in fully transparent gets a line of its own.
  void addSaysWhatItAddedWithANoteForEachImageThatChanged() {
    EditorFixture f;
    QVERIFY(f.openTestFile(400));
    f.chooser.openAnswers.push_back(
        {{writePng(f, "icon.png", 40, 30), writePng(f, "whole.png", 32, 32),
          writeZeroAlphaBmp(f, "rgb32.bmp"), writePng(f, "small.png", 10, 10)}});
    f.main->Add2Click();
    QVERIFY(f.host.messages.empty());
    QCOMPARE(statusOf(f), QStringList({"Added 4 sprites (IDs 401\u2013404); 4 sprites selected",
                                       "icon.png is 40x30: cut and padded to 32x32 with black",
                                       "rgb32.bmp: every pixel is transparent; the sprite is empty",
                                       "small.png is 10x10: padded to 32x32 with black"}));
    QListView& list = *f.main->SpriteListBox;
    QCOMPARE(list.currentIndex().row(), 400);
    QApplication::processEvents();
    QVERIFY(list.viewport()->rect().contains(list.visualRect(list.currentIndex())));
    for (int row = 400; row < 404; ++row) {
      QVERIFY(list.selectionModel()->isSelected(f.main->spriteListModel->index(row)));
    }
  }

  // The new sprites of Add, Import, Paste and a redo join the selection there was: the status
  // line says how many sprites are selected after each, and the status bar shows the count
  // whenever the selection changes, by a click, a command or an undo.
  void appendsSayHowManySpritesAreSelected() {
    EditorFixture f;
    QCOMPARE(f.main->statusLine().selectedShown(), QString());  // no file
    QVERIFY(f.openTestFile(20));
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("0 sprites selected"));
    QListView& list = *f.main->SpriteListBox;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(f.main->spriteListModel->index(0)).center());
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("1 sprite selected"));

    f.chooser.openAnswers.push_back(
        {{writePng(f, "a.png", 32, 32), writePng(f, "b.png", 32, 32), writePng(f, "c.png", 32, 32),
          writePng(f, "d.png", 32, 32), writePng(f, "e.png", 32, 32)}});
    f.main->Add2Click();
    QCOMPARE(statusOf(f).first(),
             QString::fromUtf8("Added 5 sprites (IDs 21–25); 6 sprites selected"));
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("6 sprites selected"));

    f.chooser.openAnswers.push_back({{writePng(f, "sheet.png", 64, 32)}});
    f.main->ImportSheet1Click();
    QCOMPARE(statusOf(f).first(),
             QString::fromUtf8("Imported 2 sprites (IDs 26–27); 8 sprites selected"));
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("8 sprites selected"));

    QApplication::clipboard()->setImage(tess::imageFromBitmap([] {
      TBitmap32 picture;
      picture.SetSizeAndFill(32, 32, 0xFF102030u);
      return picture;
    }()));
    f.main->Paste1Click();
    QCOMPARE(statusOf(f).first(), QStringLiteral("Pasted 1 sprite (ID 28); 9 sprites selected"));
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("9 sprites selected"));

    f.main->Undo1Click();
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("8 sprites selected"));
    f.main->Undo1Click();
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("6 sprites selected"));
    f.main->Redo1Click();
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("8 sprites selected"));

    f.main->SelectAll1Click();
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("27 sprites selected"));
    f.main->SelectNone1Click();
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("0 sprites selected"));
    // A new file has no rows and so nothing selected.
    selectRows(f, 3, 9);
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("7 sprites selected"));
    f.newFile();
    QCOMPARE(f.main->statusLine().selectedShown(), QStringLiteral("0 sprites selected"));
  }

  // Each command that finishes says what it did.
  void everyCommandSaysWhatItDid() {
    EditorFixture f;
    QVERIFY(f.openTestFile(10));  // every fifth sprite is empty

    selectRows(f, 0, 2);
    f.main->Clear1Click();
    QCOMPARE(statusOf(f), QStringList({"Cleared 3 sprites"}));
    f.main->Undo1Click();
    QCOMPARE(statusOf(f), QStringList({"Undone: Clear 3 sprites"}));
    f.main->Redo1Click();
    QCOMPARE(statusOf(f), QStringList({"Redone: Clear 3 sprites"}));

    f.main->SelectEmpty1Click();
    QCOMPARE(statusOf(f), QStringList({"Selected 5 empty sprites"}));

    selectRows(f, 0, 9);
    const QString folder = f.path("pngs");
    QVERIFY(QDir().mkpath(folder));
    f.chooser.folderAnswers.push_back(folder);
    f.main->Export1Click();
    // Three cleared and two empty sprites are no files.
    QCOMPARE(statusOf(f),
             QStringList({"Exported 5 PNG files to " + QDir::toNativeSeparators(folder)}));

    selectRows(f, 5, 6);
    f.main->Clone1Click();
    // The sources stay selected with their copies.
    QCOMPARE(statusOf(f), QStringList({"Cloned 2 sprites (IDs 11\u201312); 4 sprites selected"}));

    QApplication::clipboard()->setImage(tess::imageFromBitmap([] {
      TBitmap32 picture;
      picture.SetSizeAndFill(32, 32, 0xFF102030u);
      return picture;
    }()));
    f.main->Paste1Click();
    QCOMPARE(statusOf(f), QStringList({"Pasted 1 sprite (ID 13); 5 sprites selected"}));
    QCOMPARE(f.main->SpriteListBox->currentIndex().row(), 12);
  }

  // Export into a folder that cannot be written no longer fails without a word.
  void exportIntoAMissingFolderSaysWhy() {
    EditorFixture f;
    QVERIFY(f.openTestFile(4));
    selectRows(f, 0, 3);
    const QString missing = f.path("no/such/folder");
    f.chooser.folderAnswers.push_back(missing);
    f.main->Export1Click();
    QCOMPARE(f.host.messages.size(), std::size_t{1});
    const QString expected = "Cannot write to " + QDir::toNativeSeparators(missing) + ": ";
    QVERIFY2(QString::fromStdString(f.host.lastText()).startsWith(expected),
             f.host.lastText().c_str());
    QCOMPARE(statusOf(f).first(), "Exported 0 PNG files to " + QDir::toNativeSeparators(missing));
  }

  // A folder the user may not write into: one box with the system's reason, nothing written.
  // The export runs as an unprivileged user, for whom the folder's read-only mark counts.
  void exportIntoAReadOnlyFolderSaysWhy() {
    EditorFixture f;
    QVERIFY(f.openTestFile(4));
    selectRows(f, 0, 3);
    const QString locked = f.path("locked");
    QVERIFY(QDir().mkpath(locked));
    const auto everyoneReads = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                               QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                               QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(f.dir(), everyoneReads | QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(locked, everyoneReads));
    f.chooser.folderAnswers.push_back(locked);
    constexpr int kWritableAnyway = 99;
    const int outcome = tess::testing::runUnprivileged([&] {
      // Windows keeps a folder's read-only mark for the shell alone: anyone may still write in it.
      QFile probe(QDir(locked).filePath(QStringLiteral("probe")));
      if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return kWritableAnyway;
      }
      f.main->Export1Click();
      const QString box = QString::fromStdString(f.host.lastText());
      const QString expected = "Cannot write to " + QDir::toNativeSeparators(locked) + ": ";
      if (f.host.messages.size() != 1) return 1;
      if (!box.startsWith(expected) || box.size() == expected.size()) return 2;
      if (statusOf(f).value(0) != "Exported 0 PNG files to " + QDir::toNativeSeparators(locked)) {
        return 3;
      }
      return 0;
    });
    QFile::setPermissions(locked, everyoneReads | QFileDevice::WriteOwner);
    if (outcome == kWritableAnyway) QSKIP("a folder marked read-only can still be written here");
    QCOMPARE(outcome, 0);
    QVERIFY(QDir(locked).isEmpty());
  }

  // Why an image could not be read reaches the user from Add and both Replaces: the boxes keep
  // their words, the reason goes to the status line, and a broken BMP is reported as an error.
  void imageFailuresSayWhy_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("status");
    const QString cannot = QStringLiteral("Cannot load sprite image!");
    QTest::newRow("Add, GIF") << "Add"
                              << "a.gif" << cannot << "Added no sprite";
    QTest::newRow("Add, broken BMP") << "Add"
                                     << "a.bmp" << cannot << "Added no sprite";
    QTest::newRow("Replace, GIF") << "Replace"
                                  << "a.gif" << cannot << "Replaced no image";
    QTest::newRow("Replace, broken BMP") << "Replace"
                                         << "a.bmp"
                                         << "Invalid BMP: "
                                         << "";
    QTest::newRow("context Replace, GIF") << "Substituir"
                                          << "a.gif"
                                          << ""
                                          << "Replaced no image";
  }
  void imageFailuresSayWhy() {
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, box);
    QFETCH(QString, status);
    EditorFixture f;
    QVERIFY(f.openTestFile(4));
    selectRows(f, 0, 0);
    f.main->itemIndex = 0;
    const QString path = f.path(file);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // A GIF header, or a BMP that ends inside its header.
    out.write(file.endsWith(".gif") ? QByteArray("GIF89a\x01\x00\x01\x00", 10)
                                    : QByteArray("BM\x46\x00\x00\x00", 6));
    out.close();
    const auto before = pixelsOfFile(f);
    f.host.clearMessages();
    f.chooser.openAnswers.push_back({{path}});
    if (command == "Add") f.main->Add2Click();
    if (command == "Replace") f.main->Replace1Click();
    if (command == "Substituir") f.main->Substituir1Click();
    QVERIFY(pixelsOfFile(f) == before);
    if (box.isEmpty()) {
      QVERIFY(f.host.messages.empty());
    } else {
      QCOMPARE(f.host.messages.size(), std::size_t{1});
      QVERIFY2(QString::fromStdString(f.host.lastText()).startsWith(box),
               f.host.lastText().c_str());
    }
    if (status.isEmpty()) return;
    const QString reason = file.endsWith(".gif") ? QStringLiteral("not a PNG or BMP image")
                                                 : QStringLiteral("Invalid BMP: ");
    QCOMPARE(statusOf(f).size(), 2);
    QCOMPARE(statusOf(f).at(0), status);
    QVERIFY2(statusOf(f).at(1).startsWith("Cannot load " + file + ": " + reason),
             qPrintable(statusOf(f).at(1)));
  }

  // Open and save through the window say how many sprites, in which version and how long; an
  // open by hand in a version whose signature is another's says so; a failed one says why.
  void openAndSaveSayWhatTheyDid() {
    EditorFixture f;
    // 10.98's signature in 7.6's layout (16-bit counts): opened as 7.6 it reads.
    const QString path = f.path("hand.spr");
    QVERIFY(tess::testing::writeSprFile(path, tess::testing::makeTestSprites(12),
                                        f.core.versions.at(1).spriteSignature, false));
    f.main->Open1Click();
    TfrmFileDialog& dialog = *f.main->dialog;
    std::int64_t now = 1000;
    dialog.clockMs = [&now] { return now += 200; };
    dialog.edtSpr->setText(path);
    dialog.cmbVersion->setCurrentIndex(1);
    QTest::mouseClick(dialog.btnExecute, Qt::LeftButton);
    QVERIFY(f.host.messages.empty());
    QCOMPARE(statusOf(f).size(), 2);
    QVERIFY2(QRegularExpression("^Opened 12 sprites as 7\\.6 in \\d+\\.\\d s$")
                 .match(statusOf(f).at(0))
                 .hasMatch(),
             qPrintable(statusOf(f).at(0)));
    QCOMPARE(statusOf(f).at(1), QStringLiteral("The file's signature 57BBD603 is 10.98's, "
                                               "opened as 7.6"));

    f.main->Save1Click();
    dialog.edtSpr->setText(f.path("saved.spr"));
    dialog.cmbVersion->setCurrentIndex(1);
    QTest::mouseClick(dialog.btnExecute, Qt::LeftButton);
    QVERIFY2(QRegularExpression("^Saved 12 sprites as 10\\.98 in \\d+\\.\\d s$")
                 .match(statusOf(f).at(0))
                 .hasMatch(),
             qPrintable(statusOf(f).at(0)));

    // A file that does not hold together: the box as always, and the reason in the status line.
    const QString broken = f.path("broken.spr");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x03\xD6\xBB\x57\x05\x00\x00\x00\xFF\xFF\x00\x00", 12));
    file.close();
    f.main->Open1Click();
    dialog.edtSpr->setText(broken);
    dialog.cmbVersion->setCurrentIndex(2);
    QTest::mouseClick(dialog.btnExecute, Qt::LeftButton);
    QCOMPARE(f.host.count("Cannot load Sprite file!"), 1);
    QVERIFY2(statusOf(f).first().startsWith("Cannot load " + broken + ": "),
             qPrintable(statusOf(f).first()));
    QVERIFY(statusOf(f).first().size() > ("Cannot load " + broken + ": ").size());
  }
};

TESS_UI_TEST_MAIN(StatusLineTest)
#include "test_statusline.moc"
