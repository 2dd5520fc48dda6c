#pragma once

#include <string>

#include "recovery/TJournalSteps.h"

namespace tess {

class TEditHistory;
class TSpriteDocument;

// Does `step` of a recovery journal in `history` as the step the user did: an edit becomes a
// step of the history, Undo and Redo undo and redo the history's own. False, with the reason in
// `why` and nothing changed, for a step that does not fit the sprites, or an undo or redo with
// nothing to undo or redo.
[[nodiscard]] bool replayStep(TEditHistory& history, TSpriteDocument& document,
                              const recovery::TJournalStep& step, std::string& why);

}  // namespace tess
