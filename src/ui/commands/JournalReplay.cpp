#include "ui/commands/JournalReplay.h"

#include <type_traits>
#include <variant>

#include "core/recoverySteps.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/EditHistory.h"

namespace tess {

namespace rec = recovery;

namespace {

// The verb the history names the step by; the journal's own words are not trusted to be one.
const char* knownVerb(const std::string& verb) {
  for (const char* known : {"Add", "Import", "Paste", "Clone", "Replace", "Clear", "Remove"}) {
    if (verb == known) return known;
  }
  return "Add";
}

}  // namespace

bool replayStep(TEditHistory& history, TSpriteDocument& document, const rec::TJournalStep& step,
                std::string& why) {
  if (std::holds_alternative<rec::TUndoStep>(step)) {
    if (!history.canUndo()) {
      why = "an undo with nothing to undo";
      return false;
    }
    history.undo();
    return true;
  }
  if (std::holds_alternative<rec::TRedoStep>(step)) {
    if (!history.canRedo()) {
      why = "a redo with nothing to redo";
      return false;
    }
    history.redo();
    return true;
  }
  if (!stepFits(document, step, why)) return false;
  std::unique_ptr<TEditCommand> command = std::visit(
      [&](const auto& s) -> std::unique_ptr<TEditCommand> {
        using Step = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<Step, rec::TAppendStep>) {
          std::vector<std::unique_ptr<TSprite>> sprites;
          sprites.reserve(s.sprites.size());
          for (const auto& sprite : s.sprites) sprites.push_back(spriteOfStep(sprite));
          return std::make_unique<TAppendSpritesCommand>(document, std::move(sprites),
                                                         TSelectionChange(), knownVerb(s.verb));
        } else if constexpr (std::is_same_v<Step, rec::TCloneStep>) {
          std::vector<TCloneSpritesCommand::Source> sources;
          sources.reserve(s.sources.size());
          for (const auto& source : s.sources) {
            sources.push_back({source.id, source.drawMode == dmBlend ? dmBlend : dmOpaque});
          }
          return std::make_unique<TCloneSpritesCommand>(
              document, std::move(sources), cloneCopies(document, s), TSelectionChange());
        } else if constexpr (std::is_same_v<Step, rec::TReplaceStep>) {
          std::vector<TReplaceImagesCommand::Swap> images;
          images.reserve(s.images.size());
          for (const auto& image : s.images) {
            images.emplace_back(image.id, imageOfStep(image.sprite));
          }
          return std::make_unique<TReplaceImagesCommand>(document, std::move(images),
                                                         TSelectionChange());
        } else if constexpr (std::is_same_v<Step, rec::TFlagsStep>) {
          std::vector<TFlagChange> flags;
          flags.reserve(s.flags.size());
          for (const auto& flag : s.flags) flags.push_back({flag.id, flag.empty});
          return std::make_unique<TSetEmptyFlagsCommand>(document, std::move(flags),
                                                         TSelectionChange());
        } else if constexpr (std::is_same_v<Step, rec::TRemoveStep>) {
          return std::make_unique<TRemoveSpritesCommand>(document, s.count, TSelectionChange());
        } else {
          return nullptr;
        }
      },
      step);
  history.push(std::move(command));
  return true;
}

}  // namespace tess
