// Reads any bytes as a journal of unsaved edit steps, and checks what a read promises: a refused
// file hands over no record, a read that stops early says why, and what was read is exactly the
// start of the input, since the header and every good record encode again to the same bytes.
// A record that parses as an edit step encodes again to the same payload. The journal is then
// replayed onto a few sprites as a recovery does: it stops at the first step that does not fit,
// and leaves every sprite numbered in order, with an image of a sprite's size where it has one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/spriteDocument.h"
#include "recovery/TJournal.h"
#include "recovery/TJournalReader.h"
#include "recovery/TJournalSteps.h"
#include "recovery/journalReplay.h"
#include "recovery/stepSprites.h"
#include "sprite/TSpriteFile.h"

namespace {

using tess::fuzz::require;
using tess::recovery::TJournalEnd;

// Types from this one on are turned down, as a reader turns down steps it does not know.
constexpr std::uint8_t kFirstUnknownType = 0xF0;

// Sprites to replay onto: images, an empty one, a cleared one with its image kept.
void makeBase(tess::TSpriteFile& file) {
  for (std::int32_t id = 1; id <= 6; ++id) {
    auto sprite = std::make_unique<tess::TSprite>();
    sprite->setID(id);
    if (id != 3) {
      auto image = std::make_unique<tess::TBitmap32>();
      image->SetSizeAndFill(32, 32, 0xFF000000u | static_cast<std::uint32_t>(id * 0x010203));
      sprite->setImage(std::move(image));
      sprite->isDUmmy = id == 5;
    }
    file.Sprites.push_back(std::move(sprite));
  }
  file.loaded = true;
}

void replay(const std::string& path) {
  tess::fuzz::QuietHost host;
  tess::TSpriteFile file(host);
  makeBase(file);
  tess::TSpriteDocument document(file);
  tess::recovery::TDocumentReplay steps(document);
  const tess::recovery::TReplayResult result =
      tess::recovery::playJournal(path, [&](const tess::recovery::TJournalStep& step,
                                            std::string& why) { return steps.apply(step, why); });
  require(result.read.complete() == result.stoppedBecause.empty(),
          "a replay that stops early says why");
  for (std::size_t i = 0; i < file.Sprites.size(); ++i) {
    const tess::TSprite& sprite = *file.Sprites[i];
    require(sprite.ID() == static_cast<std::int32_t>(i + 1), "sprites stay numbered in order");
    const auto image = sprite.image();
    require(!image || image->pixelCount() == 32 * 32, "an image is a sprite's");
    require(image || sprite.isDUmmy, "a sprite without an image is empty");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tess::fuzz::ScratchFile input(".journal");
  input.write(data, size);

  std::vector<std::uint8_t> again;
  std::uint64_t calls = 0;
  const auto result = tess::recovery::readJournal(
      input.path(), [&](std::uint8_t type, std::span<const std::uint8_t> payload) {
        ++calls;
        require(payload.size() <= tess::recovery::kMaxJournalRecord,
                "no record is longer than the cap");
        if (type >= kFirstUnknownType) return false;
        tess::recovery::TJournalStep step;
        std::string why;
        if (tess::recovery::decodeStep(type, payload, step, why)) {
          std::vector<std::uint8_t> encoded;
          require(tess::recovery::encodeStep(step, encoded, why), "a step read can be written");
          require(tess::recovery::stepType(step) == static_cast<tess::recovery::TStepType>(type),
                  "a step keeps its type");
          require(std::equal(encoded.begin(), encoded.end(), payload.begin(), payload.end()),
                  "a step read encodes again to the same payload");
        }
        tess::recovery::encodeJournalRecord(type, payload, again);
        return true;
      });

  const auto header = tess::recovery::readJournalHeader(input.path());
  require(header.refused() == result.refused(), "both reads agree on the header");
  require(result.complete() == result.reason.empty(), "a read that stops early says why");
  if (result.refused()) {
    require(calls == 0 && result.goodRecords == 0, "a refused journal hands over no record");
    return 0;
  }
  require(header.header == result.header, "both reads give the same header");
  require(result.goodRecords == calls - (result.end == TJournalEnd::Rejected ? 1 : 0),
          "every record handed over and accepted is counted");

  std::vector<std::uint8_t> start;
  std::string why;
  require(tess::recovery::encodeJournalStart(result.header, start, why),
          "a header read back can be written again");
  start.insert(start.end(), again.begin(), again.end());
  require(start.size() <= size && std::equal(start.begin(), start.end(), data),
          "the header and the good records are exactly the start of the file");
  if (result.complete()) require(start.size() == size, "a complete read covers the whole file");
  replay(input.path());
  return 0;
}
