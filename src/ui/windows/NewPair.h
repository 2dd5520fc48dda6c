#pragma once

#include <string>

namespace tess {

class TEditorCore;

// Whether a new pair (Save compacted, Export objects) may be written at `spritePath` and
// `objectPath`. Never over the files open in the window, which it is made from: `refusal` says
// so in a box titled `caption`. Over other files that exist only once the user says so.
[[nodiscard]] bool mayWriteNewPair(const TEditorCore& core, const std::string& spritePath,
                                   const std::string& objectPath, const std::string& refusal,
                                   const std::string& caption);

}  // namespace tess
