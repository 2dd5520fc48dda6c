#include "sprite/TSpriteFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "fileio/AtomicFile.h"
#include "platform/platform.h"
#include "sprite/EditorHost.h"
#include "sprite/TNStream.h"
#include "sprite/TSprStreamWriter.h"

namespace tess {

namespace {

constexpr std::size_t kTableEntry = 4;

// Calls every listener in order. Each entry is copied before it is called, and the list is
// walked by index, so a listener that adds or removes listeners (itself included) during the
// call leaves nothing dangling. A listener that removed itself, or one before it, has moved the
// next one into its place; that one is called next rather than passed over.
template <typename Event, typename... Args>
void notifyAll(const std::vector<Event>& listeners, Args... args) {
  for (std::size_t i = 0; i < listeners.size();) {
    const Event listener = listeners[i];
    listener(args...);
    if (i < listeners.size() && listeners[i] == listener) ++i;
  }
}

// Sets a flag for the lifetime of the guard and puts back what was there before, so that a save
// started from within another one does not end the outer one's busy state.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) noexcept : FFlag(flag), FPrevious(flag) { FFlag = true; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;
  ~FlagGuard() { FFlag = FPrevious; }

 private:
  bool& FFlag;
  bool FPrevious;
};

}  // namespace

void TSpriteFile::notifyListChange(TListChange change) { notifyAll(onListChange, change); }

void TSpriteFile::releaseSprites() {
  // The sprites stay alive in `released` while the listeners run, so views can still drop their
  // references; the list itself is already empty by then.
  std::vector<std::unique_ptr<TSprite>> released = std::move(Sprites);
  Sprites.clear();
  FRecords.reset();
  ++FGeneration;
  notifyListChange(TListChange::Releasing);
}

void TSpriteFile::clear() {
  releaseSprites();
  notifyListChange(TListChange::Replaced);
}

bool TSpriteFile::New() {
  releaseSprites();
  loaded = true;
  notifyListChange(TListChange::Replaced);
  return true;
}

TSprite* TSpriteFile::GetSpriteByID(std::int32_t ID) const noexcept {
  if (ID < 1 || static_cast<std::size_t>(ID) > Sprites.size()) return nullptr;
  return Sprites[static_cast<std::size_t>(ID) - 1].get();
}

void TSpriteFile::notifyLoadSprite(std::int32_t id, std::int32_t total) {
  notifyAll(onLoadSprite, id, total);
}

void TSpriteFile::replaceSprites(std::vector<std::unique_ptr<TSprite>> fresh) {
  // Views drop their references to the old sprites while these still live; they meet an empty
  // list meanwhile, as on every release.
  std::vector<std::unique_ptr<TSprite>> released = std::move(Sprites);
  Sprites.clear();
  ++FGeneration;
  try {
    notifyListChange(TListChange::Releasing);
  } catch (...) {
    // A release listener failed; the old sprites go all the same.
  }
  Sprites = std::move(fresh);
}

bool TSpriteFile::failLoad(std::string reason) {
  FError = std::move(reason);
  return false;
}

bool TSpriteFile::failSave(std::string reason) {
  FError = std::move(reason);
  return false;
}

bool TSpriteFile::load(const std::string& SPRFileName, TSprLayout layout) {
  bool read = false;
  {
    // A load started from a listener of another one must not end the outer one's loading state.
    const FlagGuard loading(isLoading);
    read = readFile(SPRFileName, layout);
    if (read) notifyListChange(TListChange::Replaced);
  }
  notifyListChange(TListChange::LoadEnded);
  return read;
}

bool TSpriteFile::readFile(const std::string& SPRFileName, TSprLayout layout) {
  FError.clear();
  // A command run from a listener changed the open sprites: the load gives way, quietly.
  struct GaveWay {};
  try {
    TNStream stream;
    // The records are looked up as the file comes in, each while its bytes are still in the
    // cache, and each sprite is made as soon as its record has been found: a large file is read
    // on a second thread meanwhile. The records get the file's bytes once they are all there;
    // nothing reads a record before.
    TRecordFinder finder(layout);
    TRecordsShare records = TSpriteRecords::make({}, layout, codecPath);
    std::vector<std::unique_ptr<TSprite>> fresh;
    // The open sprites stay in place and on view while the new ones are made; a listener or
    // the host may still run a command that changes them, and then the load gives way.
    const TListState open = listState();
    // Room for the sprites is made as soon as the header is in, for as many as both the count
    // and the file's size can back: growing the lists while the other thread reads would make
    // both wait on the system's memory map.
    std::error_code unknown;
    const std::uintmax_t expected =
        std::filesystem::file_size(platform::pathFromUtf8(SPRFileName), unknown);
    bool roomMade = unknown || expected <= layout.tableStart();
    const auto makeRoom = [&] {
      if (roomMade || finder.count() <= 0) return;
      roomMade = true;
      const std::uintmax_t entries = (expected - layout.tableStart()) / kTableEntry;
      const auto sprites = static_cast<std::size_t>(
          std::min<std::uintmax_t>(entries, static_cast<std::uintmax_t>(finder.count())));
      finder.reserve(sprites);
      fresh.reserve(sprites);
    };
    const auto makeFound = [&] {
      const std::vector<std::uint32_t>& found = finder.found();
      for (std::size_t i = fresh.size(); i < found.size(); ++i) {
        auto sprite = std::make_unique<TSprite>();
        const auto k = static_cast<std::int32_t>(i + 1);
        sprite->setID(k);
        if (found[i] != 0) {
          sprite->isDUmmy = false;
          sprite->setRecord({records, found[i]});
        }
        fresh.push_back(std::move(sprite));
        notifyLoadSprite(k, finder.count());
        if (!listUnchanged(open)) throw GaveWay{};
      }
    };
    try {
      stream.LoadFromFile(SPRFileName, [&](const std::uint8_t* bytes, std::size_t filled) {
        finder.advance(bytes, filled);
        makeRoom();
        makeFound();
      });
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const GaveWay&) {
      throw;
    } catch (const std::exception& error) {
      return failLoad(error.what());
    }
    const std::size_t tableStart = layout.tableStart();
    if (stream.size() < tableStart) {
      return failLoad("the file is too short for a sprite file header (" +
                      std::to_string(stream.size()) + " bytes)");
    }
    const std::int32_t fileSignature = stream.readInteger();
    const std::int32_t count = layout.sprite32 ? stream.readInteger() : stream.readWord();

    if (count <= 0) {
      FHost.showMessage("SPR Count = 0", "Error!", TMsgIcon::Error);
      return failLoad("SPR Count = 0");
    }

    const auto total = static_cast<std::size_t>(count);
    const std::size_t tableRoom = (stream.size() - tableStart) / kTableEntry;
    // Sprite k's table entry is the first thing of it that is read, so a table that runs past
    // the end of the file fails at the first entry that is not there; nothing is ever reserved
    // for a count that the file cannot back.
    std::int32_t failedAt = 0;
    if (total > tableRoom) {
      failedAt = static_cast<std::int32_t>(tableRoom + 1);
    } else {
      finder.finish(stream.bytes().data(), stream.size(), count);
      makeFound();
      failedAt = finder.broken();
    }
    if (failedAt != 0) {
      const std::string message = "Error Reading sprite: " + std::to_string(failedAt);
      fresh.clear();
      FHost.showMessage(message, "Error!", TMsgIcon::Error);
      return failLoad(message);
    }
    records->takeBytes(std::move(stream.bytes()));
    replaceSprites(std::move(fresh));
    FRecords = std::move(records);
    signature = fileSignature;
    loaded = true;
    return true;
  } catch (const GaveWay&) {
    return failLoad("the open sprites changed while the file was loading");
  } catch (const std::bad_alloc&) {
    return failLoad("out of memory while loading");
  } catch (const std::exception& error) {
    return failLoad(error.what());
  } catch (...) {
    return failLoad("the load was interrupted");
  }
}

bool TSpriteFile::save(const std::string& SPRFileName, std::int32_t Signature, TSprLayout layout,
                       TSprSavedAlpha alpha) {
  return saveThrough(
      [&](const std::function<void(TFileSink&)>& produce) {
        writeFileAtomically(SPRFileName, produce);
      },
      Signature, layout, alpha);
}

bool TSpriteFile::saveThrough(const TFileWriter& writeFile, std::int32_t Signature,
                              TSprLayout layout, TSprSavedAlpha alpha) {
  FError.clear();
  if (Sprites.empty()) return failSave("there are no sprites to save");
  const std::size_t count = Sprites.size();
  // A count that does not fit its field would make the file disagree with its own table.
  const std::size_t widest = layout.sprite32 ? std::numeric_limits<std::int32_t>::max()
                                             : std::numeric_limits<std::uint16_t>::max();
  if (count > widest) {
    return failSave(std::to_string(count) + " sprites do not fit a " +
                    std::to_string(layout.countBits()) + "-bit count");
  }

  const FlagGuard saving(FSaving);
  try {
    // Records go to the file as they are written, so a save holds no copy of the file: untouched
    // records are copied from the loaded bytes, the others encoded one at a time.
    writeFile([&](TFileSink& sink) {
      TSprStreamWriter writer(sink, Signature, layout, count, alpha, codecPath);
      const TListState started = listState();
      const auto changed = [&] {
        return std::runtime_error("the sprites changed while the file was being saved");
      };
      const auto total = static_cast<std::int32_t>(count);
      for (std::int32_t k = 1; k <= total; ++k) {
        const TSprite* const sprite = GetSpriteByID(k);
        if (sprite == nullptr) throw changed();
        // The record is written whole before the host runs pending events: a command run from
        // there may change or free this sprite, which is not touched after.
        const std::size_t pauses = writer.add(*sprite);
        for (std::size_t pause = 0; pause < pauses; ++pause) FHost.processPendingEvents();
        if (!listUnchanged(started)) throw changed();
        notifyLoadSprite(k, total);
        if (!listUnchanged(started)) throw changed();
      }
      writer.finish();
    });
    return true;
  } catch (const std::bad_alloc&) {
    return failSave("out of memory while saving");
  } catch (const std::exception& error) {
    return failSave(error.what());
  } catch (...) {
    return failSave("the save was interrupted");
  }
}

}  // namespace tess
