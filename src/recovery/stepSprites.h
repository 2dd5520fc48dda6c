#pragma once

// Edit steps as a recovery journal keeps them, made from the sprites of a document and made into
// sprites again. What a step holds is read from the document after the step is done, so that a
// replay makes exactly what the user saw.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/spriteDocument.h"
#include "objects/objectFile.h"
#include "recovery/TJournalSteps.h"

namespace tess::recovery {

[[nodiscard]] TStepSprite stepSpriteOf(const TSprite& sprite);
[[nodiscard]] std::unique_ptr<TSprite> spriteOfStep(const TStepSprite& step);
[[nodiscard]] TSpriteImage imageOfStep(const TStepSprite& step);

// The last `count` sprites of the document, as an Append step named `verb`.
[[nodiscard]] TAppendStep appendStepOfLast(const TSpriteDocument& document, std::size_t count,
                                           const char* verb);
// The images the sprites with `ids` have now.
[[nodiscard]] TReplaceStep replaceStepOf(const TSpriteDocument& document,
                                         std::span<const std::int32_t> ids);
// The empty flags the sprites with `ids` have now.
[[nodiscard]] TFlagsStep flagsStepOf(const TSpriteDocument& document,
                                     std::span<const std::int32_t> ids);

// The object file `file`, open from `path`, as a step leaves it.
[[nodiscard]] TStepObjects stepObjectsOf(const std::string& path, const objects::TObjectFile& file);
// The objects a step leaves open, read as its layout. False with the reason when the layout is
// none there is, or the bytes do not read in it to their end.
[[nodiscard]] bool objectsOfStep(const TStepObjects& step, objects::TObjectFile& file,
                                 std::string& why);

// Whether the sprites of `document` are what `step` expects: every ID it names exists, and once,
// a Remove takes no more sprites than there are, a sprite that is not empty comes with an image.
// Undo and Redo always fit here; whether there is a step to undo or redo is the history's to say.
[[nodiscard]] bool stepFits(const TSpriteDocument& document, const TJournalStep& step,
                            std::string& why);

// The new sprites Clone makes of `sources` in `document`; the step must fit.
[[nodiscard]] std::vector<std::unique_ptr<TSprite>> cloneCopies(const TSpriteDocument& document,
                                                                const TCloneStep& step);

}  // namespace tess::recovery
