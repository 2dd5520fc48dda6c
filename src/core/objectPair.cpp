/*
 * Checks that a sprite file and an object file belong together, and writes them as one pair.
 * pairProblems lists objects that name sprites beyond a count. checkSpriteFile reads only a sprite
 * file's header and offset table. verifyPair combines that check with reading the object file back
 * and comparing counts. savePair writes both files through writeFilePair and, once both are
 * staged, verifies the staged copies before the step goes on. objectsForVersion converts an object
 * file to a catalog version's layout and signature, and conversionNotes words what that conversion
 * dropped or made.
 */
#include "core/objectPair.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "core/wording.h"
#include "fileio/FilePair.h"
#include "objects/spriteUsage.h"
#include "platform/platform.h"

namespace tess {

namespace {

// Little-endian. The top byte is widened to 32 bits before its shift of 24, which could overflow a
// promoted int.
std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string nameOf(const std::string& path) {
  return platform::utf8FromPath(platform::pathFromUtf8(path).filename());
}

// Reads up to `size` bytes; fewer only at the end of the file.
std::size_t readFully(platform::InputFile& file, std::uint8_t* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::size_t n = file.read(into + got, size - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

std::vector<std::string> pairProblems(const objects::TObjectFile& objects,
                                      std::uint32_t spriteCount, std::size_t limit) {
  // Keyed by object index, so objects are listed in file order and once each. Each set is sorted,
  // so rbegin gives an object's highest missing sprite.
  std::map<std::size_t, std::set<std::uint32_t>> beyond;
  for (const std::uint32_t reference : objects::referencesBeyond(objects, spriteCount)) {
    beyond[objects.objectOfReference(reference)].insert(
        objects::referenceAt(objects, reference).sprite);
  }
  std::vector<std::string> problems;
  for (const auto& [index, sprites] : beyond) {
    // Past `limit` objects, one closing line counts the rest: 4 objects with a limit of 1 give one
    // named object plus a line counting 3 more.
    if (problems.size() == limit) {
      problems.push_back("and " + counted(beyond.size() - limit, "more object") +
                         " naming sprites beyond them");
      break;
    }
    problems.push_back(objects::objectName(objects.categoryOf(index), objects.idOf(index)) +
                       " names sprite " + std::to_string(*sprites.rbegin()) + ", beyond the " +
                       counted(spriteCount, "sprite"));
  }
  return problems;
}

bool checkSpriteFile(const std::string& path, TSprLayout layout, TSpriteFileCheck& check,
                     std::string& reason) {
  try {
    platform::InputFile file(path);
    const std::uint64_t size = file.sizeHint();
    std::uint8_t head[8] = {};
    // tableStart is the header's size, 6 or 8 bytes, which fits `head`.
    const std::size_t start = layout.tableStart();
    if (readFully(file, head, start) < start) {
      reason = "the file ends inside its header";
      return false;
    }
    check.signature = static_cast<std::int32_t>(le32(head));
    // The count takes 4 bytes in the 32-bit layout and 2 otherwise.
    check.count = layout.sprite32 ? le32(head + 4) : std::uint32_t{head[4]} | head[5] << 8;
    // In 64 bits, so a large count cannot overflow: a count of 10 after a 6-byte header puts the
    // table's end at 46.
    const std::uint64_t tableEnd = start + 4 * std::uint64_t{check.count};
    if (tableEnd > size) {
      reason = "the offset table of " + counted(check.count, "sprite") +
               " runs past the end of the file";
      return false;
    }
    // 64 KiB holds 16384 entries, read a batch at a time.
    std::vector<std::uint8_t> table(64 * 1024);
    for (std::uint32_t id = 1; id <= check.count;) {
      // A count of 40000 is read in batches of 16384, 16384 and 7232.
      const std::uint32_t batch = std::min<std::uint32_t>(
          check.count - id + 1, static_cast<std::uint32_t>(table.size() / 4));
      if (readFully(file, table.data(), 4 * std::size_t{batch}) < 4 * std::size_t{batch}) {
        reason = "the file ends inside its offset table";
        return false;
      }
      for (std::uint32_t i = 0; i < batch; ++i, ++id) {
        const std::uint32_t offset = le32(table.data() + 4 * i);
        // Offset 0 is let through as a sprite without a record; any other offset must lie in
        // [tableEnd, size).
        if (offset != 0 && (offset < tableEnd || offset >= size)) {
          reason = "sprite " + std::to_string(id) + " starts at offset " + std::to_string(offset) +
                   ", outside the file's records";
          return false;
        }
      }
    }
  } catch (const platform::FileError& error) {
    reason = error.reason();
    return false;
  }
  return true;
}

bool verifyPair(const std::string& spritePath, TSprLayout spriteLayout,
                const std::string& objectPath, const objects::TObjectLayout& objectLayout,
                const TPairCounts* expected, std::string& reason) {
  TSpriteFileCheck sprites;
  if (!checkSpriteFile(spritePath, spriteLayout, sprites, reason)) {
    reason = nameOf(spritePath) + ": " + reason;
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!objects::readFileBytes(objectPath, bytes, reason)) {
    reason = nameOf(objectPath) + ": " + reason;
    return false;
  }
  objects::TObjectFile objects;
  objects::TObjectReadError error;
  if (!objects::readObjectBytes(std::move(bytes), objectLayout, objects, error)) {
    reason = nameOf(objectPath) + ": " + error.text();
    return false;
  }
  // A null `expected` skips the count comparison.
  if (expected && (sprites.count != expected->sprites || objects.size() != expected->objects)) {
    reason = "the files hold " + counted(sprites.count, "sprite") + " and " +
             counted(objects.size(), "object") + " where " + counted(expected->sprites, "sprite") +
             " and " + counted(expected->objects, "object") + " were written";
    return false;
  }
  const std::vector<std::string> problems = pairProblems(objects, sprites.count, 1);
  if (!problems.empty()) {
    reason = nameOf(objectPath) + ": " + problems.front();
    return false;
  }
  return true;
}

bool savePair(TSpriteFile& sprites, const std::string& spritePath, std::int32_t signature,
              TSprLayout layout, TSprSavedAlpha alpha, const objects::TObjectFile& objects,
              const std::string& objectPath, std::string& reason,
              const std::function<void(TPairStep)>& watch) {
  const auto count = static_cast<std::uint32_t>(sprites.Sprites.size());
  // Checked before anything is written, against the sprites in memory.
  if (const std::vector<std::string> problems = pairProblems(objects, count, 1);
      !problems.empty()) {
    reason = nameOf(objectPath) + ": " + problems.front();
    return false;
  }
  // The bytes are produced once, so the bytes written and the counts checked after staging
  // describe the same file.
  const std::vector<std::uint8_t> objectBytes = objects.bytes();
  const TPairCounts counts{count, objects.size()};
  const bool saved = sprites.saveThrough(
      [&](const std::function<void(TFileSink&)>& produce) {
        writeFilePair(
            {spritePath, produce},
            {objectPath,
             [&](TFileSink& sink) { sink.write(objectBytes.data(), objectBytes.size()); }},
            true, [&](TPairStep step) {
              // The pair is read back before it takes the old one's place.
              if (step == TPairStep::BothStaged) {
                std::string why;
                // Both staged copies are read back with the written counts. A failure is thrown
                // from the step callback, carrying why.
                if (!verifyPair(pairStagedPath(spritePath), layout, pairStagedPath(objectPath),
                                objects.layout(), &counts, why)) {
                  throw std::runtime_error("the written pair does not read back: " + why);
                }
              }
              // The caller's `watch` sees each step; at BothStaged, only after the read-back
              // passed.
              if (watch) watch(step);
            });
      },
      signature, layout, alpha);
  // A failed save, including a failed read-back, is reported through the sprite file's error
  // string.
  if (!saved) reason = sprites.errorString();
  return saved;
}

bool objectsForVersion(const objects::TObjectFile& source, const TVersionInfo& target,
                       TObjectsForVersion& out, std::string& reason) {
  // Without a layout in the catalog, there is nothing to convert to.
  if (!target.objectLayout) {
    reason = "version " + target.name + " gives no object file layout in the catalog (DATFamily)";
    return false;
  }
  const std::vector<std::uint32_t>& signatures = target.objectSignatures;
  const std::uint32_t own = source.header().signature;
  // A version may list several signatures; a file that already has one of them keeps it, so a
  // save in its own version changes no byte of its head.
  const bool ownFits = signatures.empty() ||
                       std::find(signatures.begin(), signatures.end(), own) != signatures.end();
  const std::uint32_t signature = ownFits ? own : signatures.front();
  TObjectsForVersion converted;
  // Converted into a local value, so `out` is left as it was when conversion fails.
  if (!objects::convertObjectFile(source, signature, *target.objectLayout, converted.file,
                                  converted.report, reason)) {
    return false;
  }
  out = std::move(converted);
  return true;
}

std::vector<std::string> conversionNotes(const objects::TConversionReport& report,
                                         const TCountWords& countOf) {
  std::vector<std::string> notes;
  // One note per dropped property, with how many objects lost it.
  for (const auto& [name, count] : report.droppedProperties) {
    notes.push_back("property " + name + " dropped from " + countOf(count, "object"));
  }
  for (const auto& [name, count] : report.droppedValues) {
    notes.push_back("the numbers of " + name + " dropped from " + countOf(count, "object"));
  }
  if (report.droppedIdleGroups > 0) {
    notes.push_back("the idle group dropped from " + countOf(report.droppedIdleGroups, "outfit") +
                    "; they keep moving");
  }
  if (report.droppedDurations > 0) {
    notes.push_back("frame durations dropped from " +
                    countOf(report.droppedDurations, "animation"));
  }
  // Animations that had no durations get kDefaultFrameMs for each frame.
  if (report.madeDurations > 0) {
    notes.push_back(countOf(report.madeDurations, "animation") + " without durations given " +
                    std::to_string(objects::kDefaultFrameMs) + " ms a frame");
  }
  if (report.madeGroups > 0) {
    notes.push_back(countOf(report.madeGroups, "outfit") + " made one moving group");
  }
  return notes;
}

}  // namespace tess
