#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "objects/objectAnimation.h"
#include "objects/objectFile.h"
#include "objects/objectLayout.h"
#include "objects/objectTypes.h"

namespace tess::objects {

// What moving objects into another layout left out or made up, for the report. Nothing here
// means the objects can be moved back and give the same bytes.
struct TConversionReport {
  // Properties the target's family lacks, by name: how many objects had them.
  std::map<std::string, std::size_t> droppedProperties;
  // Properties whose numbers the target's family does not store, by name; "patternZ" for
  // blocks whose pattern Z the target's family does not store.
  std::map<std::string, std::size_t> droppedValues;
  // Outfits whose idle group went, keeping their moving group, for a target without groups.
  std::size_t droppedIdleGroups = 0;
  // Animated blocks whose frame durations went, for a target without them.
  std::size_t droppedDurations = 0;
  // Animated blocks that had none and were given kDefaultFrameMs a frame.
  std::size_t madeDurations = 0;
  // Outfits without groups that became one moving group.
  std::size_t madeGroups = 0;

  // Whether anything was left out (made-up durations and groups do not count: they go again
  // on the way back).
  bool dropped() const noexcept {
    return !droppedProperties.empty() || !droppedValues.empty() || droppedIdleGroups > 0 ||
           droppedDurations > 0;
  }
  void add(const TConversionReport& other);
};

// `object` as the layout `to` holds it: properties carried by name into the target's table,
// frame durations and frame groups made or dropped as the target stores them. Sprite IDs are
// not checked here (see spriteIdsBeyond). False with the reason (naming the object) when the
// target cannot hold the object at all, e.g. pattern Z in a family without it.
[[nodiscard]] bool convertObject(const TObject& object, TObjectFamily from, const TObjectLayout& to,
                                 TObject& out, TConversionReport& report, std::string& reason);

// How many sprite references of `file` name an ID above 65,535, which a target without extended
// IDs cannot hold.
[[nodiscard]] std::uint64_t wideSpriteReferences(const TObjectFile& file);

// The whole file converted to `to` with `signature`. False with the reason, and `out` unchanged,
// when an object cannot be held, or when sprite IDs above 65,535 meet a target without extended
// IDs (refused before anything is converted, naming how many).
[[nodiscard]] bool convertObjectFile(const TObjectFile& file, std::uint32_t signature,
                                     const TObjectLayout& to, TObjectFile& out,
                                     TConversionReport& report, std::string& reason);

}  // namespace tess::objects
