/*
 * Pure geometry for arranging the views in a free rectangle: the sheet and preview side by side or
 * stacked, the preview against the right edge, the sheet left of a preview, a room split between
 * the sheet and the objects, and a frame pulled back inside the free area. No function keeps
 * state; each returns rectangles from its inputs and the k-constants.
 */
#include "ui/windows/ViewPlacement.h"

#include <algorithm>

namespace tess {

TViewPlaces viewPlaces(const QRect& free, const QSize& preview, int sheetWidth) {
  const int besideWidth = free.width() - preview.width() - kViewGap;
  // E.g. free 1000 wide and preview 300 wide leaves 700 minus kViewGap; when that reaches
  // sheetWidth, the sheet takes it on the left and the preview the rest on the right, both full
  // height.
  if (besideWidth >= sheetWidth) {
    const QRect sheet(free.topLeft(), QSize(besideWidth, free.height()));
    return {sheet, QRect(QPoint(sheet.right() + 1 + kViewGap, free.top()),
                         QSize(preview.width(), free.height()))};
  }
  const int room = free.height() - kViewGap;
  // Stacked: the preview gets its own height unless that leaves the sheet under
  // kMinSheetAbovePreview, but never less than kMinPreviewBelowSheet or half the room, whichever
  // is smaller.
  const int below = std::max(std::min(preview.height(), room - kMinSheetAbovePreview),
                             std::min(kMinPreviewBelowSheet, room / 2));
  const QRect sheet(free.topLeft(), QSize(free.width(), std::max(1, room - below)));
  return {sheet,
          QRect(QPoint(free.left(), sheet.bottom() + 1 + kViewGap), QSize(free.width(), below))};
}

QRect previewPlace(const QRect& free, const QSize& frame) {
  const int width = std::min(frame.width(), free.width());
  // The preview hugs the right edge at full height, no wider than the free area.
  return QRect(QPoint(free.right() + 1 - width, free.top()), QSize(width, free.height()));
}

QRect sheetPlace(const QRect& free, const std::optional<QRect>& preview) {
  if (!preview || !preview->intersects(free)) return free;
  const int left = preview->left() - kViewGap - free.left();
  // A sheet too narrow beside an overlapping preview is not worth having, so it takes the whole
  // area instead.
  if (left < kMinSheetBesideView) return free;
  return QRect(free.topLeft(), QSize(left, free.height()));
}

TRoomShare shareRoom(const QRect& room) {
  const int usable = room.height() - kViewGap;
  // The objects take kObjectsShare of the usable height, capped to leave the sheet its minimum,
  // and at least 1; their height runs from below the gap to the room's bottom.
  const int objects = std::max(
      1, std::min(static_cast<int>(usable * kObjectsShare), usable - kMinSheetAbovePreview));
  const QRect sheet(room.topLeft(), QSize(room.width(), std::max(1, usable - objects)));
  return {sheet, QRect(QPoint(room.left(), sheet.bottom() + 1 + kViewGap),
                       QSize(room.width(), room.bottom() - sheet.bottom() - kViewGap))};
}

QRect keptInside(const QRect& frame, const QRect& free, int titleHeight, bool resizable) {
  QRect kept = frame;
  // Only a resizable frame is narrowed; a fixed one wider than the area is moved right, then left,
  // so its left edge ends inside.
  if (resizable && kept.width() > free.width()) kept.setWidth(std::max(1, free.width()));
  if (kept.right() > free.right()) kept.moveRight(free.right());
  if (kept.left() < free.left()) kept.moveLeft(free.left());
  // The whole frame where it fits; else at least its title bar.
  const int lowestTop =
      std::max(free.top(), free.bottom() + 1 - std::max(kept.height(), titleHeight));
  // E.g. free from 0 to 999, a 300-high frame at top 900: lowestTop is 700, so the frame moves up
  // to 700.
  if (kept.top() > lowestTop) kept.moveTop(lowestTop);
  if (kept.top() < free.top()) kept.moveTop(free.top());
  return kept;
}

}  // namespace tess
