#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/openObjects.h"

namespace tess {

// What the editor says about the object file beside the sprite file: where it is found, what
// an opening read, and which objects a sprite edit reaches.

// The object file that goes with the sprite file at `spritePath`: the file of the same name with
// the extension .dat in the same folder ("Tibia.spr" -> "Tibia.dat", also "Tibia.DAT"), or empty
// when there is none.
[[nodiscard]] std::string objectFileBeside(const std::string& spritePath);
// The name of the file at `path` without its folder: "Tibia.dat".
[[nodiscard]] std::string fileNameOf(const std::string& path);
// Where a pair saved as `spritePath` puts its object file: the one beside it when there is one,
// else the sprite file's name with the extension .dat ("Client.spr" -> "Client.dat").
[[nodiscard]] std::string objectFileFor(const std::string& spritePath);

// "Opened Tibia.dat as 10.98 with extended IDs, frame durations and frame groups: 33,000 items,
// 1,000 outfits, 100 effects and 50 missiles".
[[nodiscard]] std::string objectsOpenedText(const TOpenObjects& objects);
// What the user should know beside it: that the layout tried first did not read the file, the
// other layouts that read it, and sprites named beyond the sprite file's `spriteCount`.
[[nodiscard]] std::vector<std::string> objectsOpenedNotes(const TOpenObjects& objects,
                                                          std::size_t spriteCount);

// How many different objects draw at least one of `sprites`.
[[nodiscard]] std::size_t objectsDrawingAny(const TOpenObjects& objects,
                                            const std::vector<std::uint32_t>& sprites);
// The note beside the report of an edit of `sprites` ("Replaced the images of 5 sprites"):
// "Drawn by 7 objects" when objects draw each of them, "2 of them drawn by 3 objects" when only
// some; empty when no object draws any.
[[nodiscard]] std::string objectsReachedNote(const TOpenObjects& objects,
                                             const std::vector<std::uint32_t>& sprites);

}  // namespace tess
