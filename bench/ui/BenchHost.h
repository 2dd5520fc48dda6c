#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <cstdio>
#include <string>

#include "ui/QtHost.h"

namespace tess::bench {

// A host that stays silent: a benchmark must not stop at a message box, so messages go to
// stderr, every question is answered Yes, and the event loop is never ended.
class BenchHost : public QtHost {
 protected:
  void presentMessage(const std::string& text, const std::string&, TMsgIcon,
                      const std::string&) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
  }
  bool presentQuestion(const std::string&, const std::string&, TMsgIcon) override { return true; }
  // The first answer: Recover, when unsaved work is offered.
  std::size_t presentChoice(const std::string&, const std::string&, TMsgIcon,
                            const std::vector<std::string>&) override {
    return 0;
  }
  void endEventLoop() override {}
};

// Writes a config.ini of one 32-bit client version (10.98) into `folder`; false when it cannot.
inline bool writeOneVersionConfig(const QDir& folder) {
  QFile ini(folder.filePath(QStringLiteral("config.ini")));
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  QTextStream(&ini) << "[10.98]\nSPRSignature=57BBD603\nsprite32=1\n";
  return true;
}

// What `widget` shows, painted afresh into an image, as a screen update would paint it.
// Runs the event loop until nothing is left to do, as the window does after a click.
inline void settle() {
  for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
}

// A left click on `button`, delivered as the window system delivers one: the button's own
// press and release handling runs the command.
inline void click(QPushButton* button) {
  const QPointF local(button->width() / 2.0, button->height() / 2.0);
  const QPointF global = button->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(button, &press);
  QCoreApplication::sendEvent(button, &release);
}

inline QImage renderedImage(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  widget->render(&image);
  return image;
}

// Points the editor's own state, recovery journals included, at a folder of the benchmark's own
// while it lives: edits made by a benchmark must never be offered to the user as lost work.
class ScratchState {
 public:
  ScratchState() {
    qputenv("XDG_STATE_HOME", FDir.path().toUtf8());
    qputenv("LOCALAPPDATA", FDir.path().toUtf8());
  }
  QString path() const { return FDir.path(); }

 private:
  QTemporaryDir FDir;
};

// The main function of a benchmark over the windows: headless unless a platform was chosen.
inline int runWindowBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const ScratchState state;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tess::bench
