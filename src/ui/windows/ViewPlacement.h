#pragma once

#include <QRect>
#include <QSize>
#include <optional>

namespace tess {

// Where the child windows of the main window go. `free` is the part of the client area that no
// fixed control covers: left of the list, the whole height. All rectangles are frames, in
// client-area coordinates.

// The gap kept between a view and the list, and between two views.
inline constexpr int kViewGap = 4;
// Narrower than this, the sprite sheet is of little use beside a preview the user placed: it
// takes the whole free area.
inline constexpr int kMinSheetBesideView = 240;
// The least height the sheet keeps above the preview, and the least the preview keeps of its
// own there.
inline constexpr int kMinSheetAbovePreview = 120;
inline constexpr int kMinPreviewBelowSheet = 120;

// Where the sprite sheet and the preview go while they follow the window, given the free area
// and the preview's frame at the size it asks for. Neither covers the other.
struct TViewPlaces {
  QRect sheet;
  QRect preview;
};
// Both open: the sheet fills the free area but for a column at its right, as wide as the
// preview's frame and as high as the area, where the preview stands; where that would leave
// the sheet narrower than `sheetWidth` (what it needs to be of use), the preview lies below the
// sheet instead, as wide as the area and as high as its frame (less where the sheet would keep
// less than kMinSheetAbovePreview).
TViewPlaces viewPlaces(const QRect& free, const QSize& preview, int sheetWidth);
// The preview alone, in its column at the right of the free area.
QRect previewPlace(const QRect& free, const QSize& frame);
// The sprite sheet fills the free area, left of the preview when one is open and room is left.
QRect sheetPlace(const QRect& free, const std::optional<QRect>& preview);
// The objects window takes the sheet's room where the sheet is closed; where both are open they
// share it, the sheet above and the objects window below, the objects window taking the larger
// part (kObjectsShare of the room's height, at least kMinSheetAbovePreview left to the sheet).
// Neither covers the other.
inline constexpr double kObjectsShare = 0.6;
// Narrower than this, the objects window's grid and picture do not fit beside each other: beside
// the preview it wants as much room, as the sheet wants its two columns.
inline constexpr int kMinObjectsWidth = 360;
struct TRoomShare {
  QRect sheet;
  QRect objects;
};
TRoomShare shareRoom(const QRect& room);
// `frame` moved (and, when `resizable`, narrowed) so that it lies left of the list and inside
// the free area; a frame taller than the area keeps its title bar, `titleHeight` high, inside.
QRect keptInside(const QRect& frame, const QRect& free, int titleHeight, bool resizable);

}  // namespace tess
