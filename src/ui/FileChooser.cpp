#include "ui/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

namespace tess {

namespace {

// Qt names filters by their text; the program keeps a 1-based position.
QString filterAt(const QString& filter, int index) {
  const QStringList entries = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  if (index < 1 || index > entries.size()) return entries.isEmpty() ? QString() : entries.first();
  return entries.at(index - 1);
}

int positionOf(const QString& filter, const QString& chosen) {
  const QStringList entries = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  const int at = static_cast<int>(entries.indexOf(chosen));
  return at < 0 ? 1 : at + 1;
}

void prepare(QFileDialog& dialog, const TFileDialogSetup& setup) {
  dialog.setWindowTitle(setup.title);
  if (!setup.filter.isEmpty()) {
    dialog.setNameFilters(setup.filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    dialog.selectNameFilter(filterAt(setup.filter, setup.filterIndex));
  }
  dialog.setDefaultSuffix(setup.defaultSuffix);
  if (!setup.fileName.isEmpty()) dialog.selectFile(setup.fileName);
}

void remember(const QFileDialog& dialog, TFileDialogSetup& setup, const QString& chosen) {
  setup.fileName = chosen;
  if (!setup.filter.isEmpty())
    setup.filterIndex = positionOf(setup.filter, dialog.selectedNameFilter());
}

// The names in a file dialog's name field: one name, or several each in double quotes.
QStringList typedNames(const QString& text) {
  if (!text.contains(QLatin1Char('"'))) {
    const QString name = text.trimmed();
    return name.isEmpty() ? QStringList() : QStringList{name};
  }
  QStringList names;
  const QStringList parts = text.split(QLatin1Char('"'));
  // Every other part lies between quotes.
  for (qsizetype i = 1; i < parts.size(); i += 2) {
    if (!parts.at(i).isEmpty()) names << parts.at(i);
  }
  return names;
}

QString typedPath(const QDir& folder, const QString& name) {
  const QString path = folder.absoluteFilePath(name);
  if (QFileInfo::exists(path)) return QDir::cleanPath(path);
  if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/"))) {
    return QDir::cleanPath(QDir::homePath() + name.mid(1));
  }
  return QDir::cleanPath(path);
}

// What the user chose in Qt's own dialog. Names typed into its name field are matched against
// the files its filter shows, and once any of them matches, only the matches come back: with
// "PNG File" chosen, a typed BMP name was dropped without a word whenever the folder had been
// listed before the typing ended. Every typed name counts, in the order typed, with whatever
// else was selected after them; a name that names no file is left for the caller to report.
// A single typed name is the selection or there is none, so only a choice of several loses one.
QStringList chosenFiles(const QFileDialog& dialog) {
  QStringList files = dialog.selectedFiles();
  if (dialog.fileMode() != QFileDialog::ExistingFiles) return files;
  const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!field) return files;  // a native dialog answers for its own name field
  const QStringList names = typedNames(field->text());
  if (names.isEmpty()) return files;
  QStringList chosen;
  for (const QString& name : names) {
    const QString path = typedPath(dialog.directory(), name);
    if (!chosen.contains(path)) chosen << path;
  }
  for (const QString& file : files) {
    if (!chosen.contains(QDir::cleanPath(file))) chosen << file;
  }
  return chosen;
}

}  // namespace

QStringList QtFileChooser::openFiles(TFileDialogSetup& setup) {
  QFileDialog dialog(setup.owner);
  prepare(dialog, setup);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(setup.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = chosenFiles(dialog);
  if (!files.isEmpty()) remember(dialog, setup, files.first());
  return files;
}

QString QtFileChooser::saveFile(TFileDialogSetup& setup) {
  QFileDialog dialog(setup.owner);
  prepare(dialog, setup);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {};
  remember(dialog, setup, files.first());
  return files.first();
}

QString QtFileChooser::folder(const QString& prompt, QWidget* owner) {
  // Folders only, no button for making a new one, and nothing preselected.
  return QFileDialog::getExistingDirectory(owner, prompt, QString(),
                                           QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
}

std::optional<int> QtFileChooser::number(const QString& title, const QString& label, int value,
                                         int minimum, int maximum, QWidget* owner) {
  bool ok = false;
  const int chosen = QInputDialog::getInt(owner, title, label, value, minimum, maximum, 1, &ok);
  if (!ok) return std::nullopt;
  return chosen;
}

}  // namespace tess
