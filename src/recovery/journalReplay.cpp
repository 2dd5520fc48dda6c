/*
 * Plays journal steps back onto a sprite document. replayStep checks each step and hands it to a
 * TReplayTarget. TDocumentReplay is one such target: its history is a list of Entry records with
 * FDone of them done, and flip does or undoes one entry by moving sprites, images, flags and the
 * object file between the document and the entry, so the same entry can be flipped back later.
 * playJournal drives readJournal record by record, and replayJournal and journalSprites are its
 * two callbacks: one replays onto a target, the other only gathers the sprites the steps carry.
 */
#include "recovery/journalReplay.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "recovery/stepSprites.h"

namespace tess::recovery {

namespace {

// The verb the history names the step by; the journal's own words are not trusted to be one.
const char* knownVerb(const std::string& verb) {
  // The match is exact and case-sensitive. The literal is returned rather than verb.c_str(), so
  // the pointer outlives the journal's string. For example, "Paste" gives "Paste", while "paste"
  // gives "Add".
  for (const char* known : {"Add", "Import", "Paste", "Clone", "Replace", "Clear", "Remove"}) {
    if (verb == known) return known;
  }
  return "Add";
}

}  // namespace

// Undo and redo carry no data, so they are checked only against the target's own history. Every
// other step passes stepFits before anything is done, so a false return leaves the document as it
// was.
bool replayStep(TReplayTarget& target, const TJournalStep& step, std::string& why) {
  if (std::holds_alternative<TUndoStep>(step)) {
    if (!target.canUndo()) {
      why = "an undo with nothing to undo";
      return false;
    }
    target.undo();
    return true;
  }
  if (std::holds_alternative<TRedoStep>(step)) {
    if (!target.canRedo()) {
      why = "a redo with nothing to redo";
      return false;
    }
    target.redo();
    return true;
  }
  TSpriteDocument& document = target.document();
  if (!stepFits(document, step, why)) return false;
  std::visit(
      [&](const auto& s) {
        using Step = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<Step, TAppendStep>) {
          std::vector<std::unique_ptr<TSprite>> sprites;
          sprites.reserve(s.sprites.size());
          for (const auto& sprite : s.sprites) sprites.push_back(spriteOfStep(sprite));
          target.append(std::move(sprites), knownVerb(s.verb));
        } else if constexpr (std::is_same_v<Step, TCloneStep>) {
          std::vector<std::int32_t> sources;
          sources.reserve(s.sources.size());
          for (const auto& source : s.sources) sources.push_back(source.id);
          target.clone(std::move(sources), cloneCopies(document, s));
        } else if constexpr (std::is_same_v<Step, TReplaceStep>) {
          std::vector<std::pair<std::int32_t, TSpriteImage>> images;
          images.reserve(s.images.size());
          for (const auto& image : s.images) {
            images.emplace_back(image.id, imageOfStep(image.sprite));
          }
          target.replace(std::move(images));
        } else if constexpr (std::is_same_v<Step, TFlagsStep>) {
          std::vector<TFlagChange> flags;
          flags.reserve(s.flags.size());
          for (const auto& flag : s.flags) flags.push_back({flag.id, flag.empty});
          target.setFlags(std::move(flags));
        } else if constexpr (std::is_same_v<Step, TRemoveStep>) {
          target.remove(s.count);
        } else if constexpr (std::is_same_v<Step, TObjectsStep>) {
          std::vector<std::unique_ptr<TSprite>> sprites;
          sprites.reserve(s.sprites.size());
          for (const auto& sprite : s.sprites) sprites.push_back(spriteOfStep(sprite));
          target.editPair(s.removed, std::move(sprites), s.objects);
        }
      },
      step);
  return true;
}

// One step as the replay's history keeps it, the way the editor's steps keep it.
struct TDocumentReplay::Entry {
  enum class Kind : std::uint8_t { Appended, Removed, Swapped, Flagged, PairEdited };
  Kind kind = Kind::Appended;
  std::size_t count = 0;
  // PairEdited: sprites taken out (`removed`, kept in `taken` while out) before `count` appended
  // (kept in `appended` while out), and the objects not open, with whether they were known.
  std::size_t removed = 0;
  std::vector<std::unique_ptr<TSprite>> appended;
  bool objectsKnown = false;
  std::optional<TStepObjects> objects;
  // The sprites appended or taken out, while they are not in the list.
  std::vector<std::unique_ptr<TSprite>> taken;
  std::vector<std::pair<std::int32_t, TSpriteImage>> images;
  std::vector<TFlagChange> flags;
};

TDocumentReplay::TDocumentReplay(TSpriteDocument& document) noexcept : FDocument(document) {}

TDocumentReplay::~TDocumentReplay() = default;

// Swapped and Flagged swap their stored values with the document's, so one piece of code serves
// both directions; the sprite kinds move sprites between the end of the document and the entry.
void TDocumentReplay::flip(Entry& entry, bool forward) {
  switch (entry.kind) {
    case Entry::Kind::Appended:
    case Entry::Kind::Removed:
      // This is true for redoing an append or undoing a removal, which put the kept sprites back;
      // otherwise the last count sprites are taken into taken. Example: Removed with count 2 on 5
      // sprites leaves 3 going forward, and 5 again when flipped back.
      if (forward == (entry.kind == Entry::Kind::Appended)) {
        FDocument.appendSprites(entry.taken);
      } else {
        entry.taken = FDocument.takeLast(entry.count);
      }
      break;
    case Entry::Kind::Swapped:
      // The returned previous image replaces the entry's, so the entry then holds what the next
      // flip restores.
      for (auto& [id, image] : entry.images) image = FDocument.swapImage(id, std::move(image));
      break;
    case Entry::Kind::Flagged:
      entry.flags = FDocument.setEmptyFlags(entry.flags);
      break;
    case Entry::Kind::PairEdited:
      // Example: with 10 sprites, removed 3 and 2 appended, going forward takes 3 into taken and
      // leaves 9. Going backward takes the last 2 back into appended and returns the 3, giving 10.
      if (forward) {
        entry.taken = FDocument.takeLast(entry.removed);
        FDocument.appendSprites(entry.appended);
      } else {
        entry.appended = FDocument.takeLast(entry.count);
        FDocument.appendSprites(entry.taken);
      }
      // Swapping makes FObjects and FObjectsChanged follow the steps done: after a forward flip
      // they hold the step's objects and true, and the entry holds their former values for the
      // backward flip to put back.
      std::swap(entry.objects, FObjects);
      std::swap(entry.objectsKnown, FObjectsChanged);
      break;
  }
}

void TDocumentReplay::push(Entry entry) {
  // The entry is done on the document before it is stored. Resizing to FDone then drops any undone
  // entries, so a new step after an undo ends what could be redone.
  flip(entry, true);
  FEntries.resize(FDone);
  FEntries.push_back(std::move(entry));
  ++FDone;
}

bool TDocumentReplay::canUndo() const { return FDone > 0; }

bool TDocumentReplay::canRedo() const { return FDone < FEntries.size(); }

void TDocumentReplay::undo() {
  // Precondition: canUndo(), which replayStep checks; redo likewise needs canRedo().
  flip(FEntries[FDone - 1], false);
  --FDone;
}

void TDocumentReplay::redo() {
  flip(FEntries[FDone], true);
  ++FDone;
}

void TDocumentReplay::append(std::vector<std::unique_ptr<TSprite>> sprites, const char*) {
  Entry entry;
  entry.kind = Entry::Kind::Appended;
  entry.count = sprites.size();
  entry.taken = std::move(sprites);
  push(std::move(entry));
}

void TDocumentReplay::clone(std::vector<std::int32_t>,
                            std::vector<std::unique_ptr<TSprite>> copies) {
  append(std::move(copies), "Clone");
}

void TDocumentReplay::replace(std::vector<std::pair<std::int32_t, TSpriteImage>> images) {
  Entry entry;
  entry.kind = Entry::Kind::Swapped;
  entry.images = std::move(images);
  push(std::move(entry));
}

void TDocumentReplay::setFlags(std::vector<TFlagChange> flags) {
  Entry entry;
  entry.kind = Entry::Kind::Flagged;
  entry.flags = std::move(flags);
  push(std::move(entry));
}

void TDocumentReplay::remove(std::size_t count) {
  Entry entry;
  entry.kind = Entry::Kind::Removed;
  entry.count = count;
  push(std::move(entry));
}

void TDocumentReplay::editPair(std::size_t removed, std::vector<std::unique_ptr<TSprite>> sprites,
                               std::optional<TStepObjects> objects) {
  Entry entry;
  entry.kind = Entry::Kind::PairEdited;
  entry.removed = removed;
  entry.count = sprites.size();
  entry.appended = std::move(sprites);
  // Because this is true, the first forward flip marks the object file as changed through the
  // swap.
  entry.objectsKnown = true;
  entry.objects = std::move(objects);
  push(std::move(entry));
}

// Returning false from the callback stops the read. Steps are numbered from 1, so a failure in the
// third record reads "step 3: " followed by the reason.
TReplayResult playJournal(const std::string& path,
                          const std::function<bool(const TJournalStep&, std::string&)>& play) {
  TReplayResult result;
  result.read = readJournal(path, [&](std::uint8_t type, std::span<const std::uint8_t> payload) {
    TJournalStep step;
    std::string why;
    if (!decodeStep(type, payload, step, why) || !play(step, why)) {
      result.stoppedBecause = "step " + std::to_string(result.steps + 1) + ": " + why;
      return false;
    }
    ++result.steps;
    return true;
  });
  // When no step failed but the read still ended early, the reader's reason is used; this includes
  // a torn last record, which whole() tells apart.
  if (result.stoppedBecause.empty() && !result.read.complete()) {
    result.stoppedBecause = result.read.reason;
  }
  return result;
}

TReplayResult replayJournal(const std::string& path, TReplayTarget& target) {
  return playJournal(path, [&target](const TJournalStep& step, std::string& why) {
    return replayStep(target, step, why);
  });
}

// The callback always accepts, so only a record that fails to decode stops the read. Undo, redo,
// removals and flag changes add no sprites.
std::vector<std::unique_ptr<TSprite>> journalSprites(const std::string& path,
                                                     TReplayResult& result) {
  std::vector<std::unique_ptr<TSprite>> sprites;
  result = playJournal(path, [&](const TJournalStep& step, std::string&) {
    if (const auto* append = std::get_if<TAppendStep>(&step)) {
      for (const auto& sprite : append->sprites) sprites.push_back(spriteOfStep(sprite));
    } else if (const auto* imported = std::get_if<TObjectsStep>(&step)) {
      for (const auto& sprite : imported->sprites) sprites.push_back(spriteOfStep(sprite));
    } else if (const auto* replace = std::get_if<TReplaceStep>(&step)) {
      for (const auto& image : replace->images) {
        // A replacing image with no pixels yields no sprite.
        if (image.sprite.pixels.empty()) continue;
        auto sprite = spriteOfStep(image.sprite);
        sprite->isDUmmy = false;
        sprites.push_back(std::move(sprite));
      }
    }
    return true;
  });
  return sprites;
}

}  // namespace tess::recovery
