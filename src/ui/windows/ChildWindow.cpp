#include "ui/windows/ChildWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

namespace tess {

TChildWindow::TChildWindow(TfrmMain& main) : QWidget(nullptr), FMain(main) {}

QWidget* TChildWindow::frame() const {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
  return const_cast<TChildWindow*>(this);
}

bool TChildWindow::closeWindow() {
  // The hosting frame asks this window first, so a refusal in closeEvent keeps both open.
  return frame()->close();
}

void TChildWindow::moveTo(const QPoint& pos) { frame()->move(pos); }

void TChildWindow::bringToFront() {
  QWidget* host = frame();
  host->show();
  host->raise();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(host)) {
    if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
  }
}

void TChildFrame::mousePressEvent(QMouseEvent* event) {
  // What is under the pointer is looked at as moves would, before the press acts on it. It takes
  // two: a move that starts over the title bar only ends the possible drag, without looking at
  // the buttons; the next one finds the button under the pointer.
  QMouseEvent here(QEvent::MouseMove, event->position(), event->scenePosition(),
                   event->globalPosition(), Qt::NoButton, Qt::NoButton, event->modifiers());
  QMdiSubWindow::mouseMoveEvent(&here);
  QMdiSubWindow::mouseMoveEvent(&here);
  QMdiSubWindow::mousePressEvent(event);
}

}  // namespace tess
