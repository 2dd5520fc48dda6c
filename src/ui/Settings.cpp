#include "ui/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "platform/platform.h"

namespace tess {

namespace {

const QString kOpenObjectsBeside = QStringLiteral("objects/openBesideSpriteFiles");

}  // namespace

TSettings::TSettings() {
  const std::string folder = platform::applicationStateFolder();
  if (folder.empty()) return;
  FStore = std::make_unique<QSettings>(
      QDir(QString::fromStdString(folder)).filePath(QStringLiteral("settings.ini")),
      QSettings::IniFormat);
}

TSettings::~TSettings() = default;

bool TSettings::openObjectsBeside() const {
  return !FStore || FStore->value(kOpenObjectsBeside, true).toBool();
}

void TSettings::setOpenObjectsBeside(bool open) {
  if (!FStore) return;
  // The folder may not be there before the first thing is kept in it.
  QDir().mkpath(QFileInfo(FStore->fileName()).absolutePath());
  FStore->setValue(kOpenObjectsBeside, open);
  // Another editor started meanwhile, or a crash, must find the choice as it was made.
  FStore->sync();
}

QString TSettings::fileName() const { return FStore ? FStore->fileName() : QString(); }

}  // namespace tess
