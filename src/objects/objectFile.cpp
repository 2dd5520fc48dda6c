/*
 * Reads, edits and writes an object file: a 12-byte header of counts followed by every object in
 * category order. walkFile checks that the bytes read to their exact end in one layout. It
 * records, for each object, its offset, size, texture offset and the running count of sprite
 * references before it. TObjectFile keeps the bytes as read in FBytes, and replace appends
 * re-encoded objects to FEdited. Each entry points into one buffer or the other, and bytes() joins
 * them in index order. TDecode and encodeInto are mirror images over the same byte order, and
 * built or replaced bytes are walked again before they are taken.
 */
#include "objects/objectFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "fileio/AtomicFile.h"
#include "objects/objectParse.h"
#include "platform/platform.h"

namespace tess::objects {

namespace {

using detail::TCursor;
using detail::TWalkFailure;

// Little-endian, low byte first, keeping only the low 16 bits: 0x1234 gives 34 12.
void putU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Low half first, so 0x11223344 goes out as 44 33 22 11.
  putU16(out, value & 0xFFFF);
  putU16(out, value >> 16);
}

std::string bytesText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The smallest an object can be: the end of its property list and a block of sizes only (an
// outfit with frame groups: a group count of 0).
std::size_t smallestObject(const TObjectLayout& layout, TObjectCategory category) noexcept {
  if (category == TObjectCategory::Outfit && layout.frameGroups) return 2;
  // 1 for the 0xFF that ends the properties, 2 for width and height, then layers, pattern X,
  // pattern Y, frames and pattern Z when stored. That is 7 bytes, or 8 with pattern Z. The grouped
  // case is the 0xFF and a group count.
  return 1 + 2 + (layout.hasPatternZ() ? 5 : 4);
}

TObjectHeader headerOf(const std::uint8_t* p) noexcept {
  // Needs 12 bytes at p: a 32-bit signature, then four 16-bit counts at 4, 6, 8 and 10. This is
  // the order putHeader writes.
  return {detail::le32(p), detail::le16(p + 4), detail::le16(p + 6), detail::le16(p + 8),
          detail::le16(p + 10)};
}

void putHeader(std::vector<std::uint8_t>& out, const TObjectHeader& header) {
  putU32(out, header.signature);
  putU16(out, header.highestItemId);
  putU16(out, header.outfits);
  putU16(out, header.effects);
  putU16(out, header.missiles);
}

// Where an object's texture starts and how many sprite IDs it holds.
struct TMeasure : detail::TIgnoreAll {
  // The offset the walk reports through texture(), measured from the cursor's start. walkFile
  // makes it relative to the object by subtracting start. replace's cursor starts at the object
  // itself.
  std::size_t textureAt = 0;
  std::uint64_t references = 0;

  void texture(std::size_t at) { textureAt = at; }
  void block(const TBlockShape& shape, const detail::TAnimationBytes*, const std::uint8_t*) {
    // Summed over every block, so it counts all of an outfit's groups.
    references += shape.spriteCount();
  }
};

// Fills a TObject as the walk goes.
struct TDecode : detail::TIgnoreAll {
  TObject& object;
  const TObjectLayout& layout;
  // The type of the last group the walk reported, given to the block that follows. It stays 0 for
  // objects without groups.
  std::uint8_t groupType = 0;

  TDecode(TObject& target, const TObjectLayout& objectLayout)
      : object(target), layout(objectLayout) {}

  void property(const TPropertyInfo& info, const std::uint8_t* payload, std::size_t) {
    TObjectProperty entry;
    entry.property = info.property;
    if (info.payload == TPayload::Market) {
      // Market payload: three numbers, a 16-bit text length, the text, then two more numbers.
      // Their offsets shift by the length, so a 5-byte name puts them at 13 and 15.
      for (std::size_t i = 0; i < 3; ++i) entry.values[i] = detail::le16(payload + 2 * i);
      const std::size_t length = detail::le16(payload + 6);
      entry.text.assign(reinterpret_cast<const char*>(payload + 8), length);
      entry.values[3] = detail::le16(payload + 8 + length);
      entry.values[4] = detail::le16(payload + 10 + length);
    } else {
      for (std::size_t i = 0; i < payloadNumbers(info.payload); ++i) {
        entry.values[i] = detail::le16(payload + 2 * i);
      }
    }
    object.properties.push_back(std::move(entry));
  }
  void group(std::uint8_t type) { groupType = type; }
  void block(const TBlockShape& shape, const detail::TAnimationBytes* animation,
             const std::uint8_t* ids) {
    TFrameGroup group;
    group.type = groupType;
    group.block.shape = shape;
    if (animation) {
      TAnimation& decoded = group.block.animation.emplace();
      decoded.mode = animation->mode;
      decoded.loops = animation->loops;
      decoded.start = animation->start;
      decoded.durations.resize(shape.frames);
      // Each frame takes 8 bytes: minimum, then maximum, both 32-bit.
      for (std::size_t f = 0; f < shape.frames; ++f) {
        decoded.durations[f] = {detail::le32(animation->durations + 8 * f),
                                detail::le32(animation->durations + 8 * f + 4)};
      }
    }
    const auto count = static_cast<std::size_t>(shape.spriteCount());
    group.block.sprites.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      // 4 bytes per ID with extended IDs, otherwise 2.
      group.block.sprites[i] =
          layout.extended ? detail::le32(ids + 4 * i) : detail::le16(ids + 2 * i);
    }
    object.groups.push_back(std::move(group));
  }
};

bool encodeBlock(const TSpriteBlock& block, const TObjectLayout& layout,
                 std::vector<std::uint8_t>& out, std::string& reason) {
  const TBlockShape& shape = block.shape;
  // Every check comes before the first byte is written, so a refused block adds nothing to `out`.
  if (!layout.hasPatternZ() && shape.patternZ != 1) {
    reason = "a pattern Z of " + std::to_string(shape.patternZ) + ", which the " +
             std::string(familyName(layout.family)) + " family does not store";
    return false;
  }
  if (block.sprites.size() != shape.spriteCount()) {
    reason = "a sprite block whose sizes make " + std::to_string(shape.spriteCount()) +
             " sprite IDs holds " + std::to_string(block.sprites.size());
    return false;
  }
  // The same rule as moveDurations uses: durations exist only for a block of more than one frame
  // in a layout that stores them.
  const bool animated = layout.frameDurations && shape.frames > 1;
  if (animated != block.animation.has_value()) {
    reason = animated ? "an animated block without the frame durations this layout stores"
                      : "frame durations, which this layout does not store for this block";
    return false;
  }
  if (animated && block.animation->durations.size() != shape.frames) {
    reason = std::to_string(block.animation->durations.size()) + " frame durations for " +
             std::to_string(shape.frames) + " frames";
    return false;
  }
  if (!layout.extended) {
    const auto wide = std::find_if(block.sprites.begin(), block.sprites.end(),
                                   [](std::uint32_t id) { return id > 0xFFFF; });
    if (wide != block.sprites.end()) {
      reason = "sprite ID " + std::to_string(*wide) + ", above 65,535, without extended IDs";
      return false;
    }
  }
  // The byte order the walk reads: width, height, exact size when the shape stores one, layers,
  // pattern X, pattern Y, pattern Z when the layout has it, frames, then any animation and the
  // IDs.
  out.push_back(shape.width);
  out.push_back(shape.height);
  if (shape.storesExactSize()) out.push_back(shape.exactSize);
  out.push_back(shape.layers);
  out.push_back(shape.patternX);
  out.push_back(shape.patternY);
  if (layout.hasPatternZ()) out.push_back(shape.patternZ);
  out.push_back(shape.frames);
  if (animated) {
    const TAnimation& animation = *block.animation;
    out.push_back(animation.mode);
    // Loops go out as 32-bit two's complement, so −1 becomes FF FF FF FF. Start is one byte, so −1
    // becomes FF.
    putU32(out, static_cast<std::uint32_t>(animation.loops));
    out.push_back(static_cast<std::uint8_t>(animation.start));
    for (const TFrameDuration& duration : animation.durations) {
      putU32(out, duration.minimum);
      putU32(out, duration.maximum);
    }
  }
  for (const std::uint32_t id : block.sprites) {
    if (layout.extended) {
      putU32(out, id);
    } else {
      putU16(out, id);
    }
  }
  return true;
}

// Writes straight into `out`, so a refusal partway leaves part of an object behind. Each caller
// that keeps `out` encodes into a buffer of its own first.
bool encodeInto(const TObject& object, const TObjectLayout& layout, std::vector<std::uint8_t>& out,
                std::string& reason) {
  for (const TObjectProperty& property : object.properties) {
    const auto info = propertyIn(layout.family, property.property);
    if (!info) {
      reason = "property " + std::string(propertyName(property.property)) + ", which the " +
               std::string(familyName(layout.family)) + " family does not have";
      return false;
    }
    // Each property is written as its id in the target family's table, then its payload.
    out.push_back(info->id);
    if (info->payload == TPayload::Market) {
      // The length has to fit the 16-bit field written before the text.
      if (property.text.size() > 0xFFFF) {
        reason =
            "a market name of " + std::to_string(property.text.size()) + " bytes, more than 65,535";
        return false;
      }
      for (std::size_t i = 0; i < 3; ++i) putU16(out, property.values[i]);
      putU16(out, static_cast<std::uint32_t>(property.text.size()));
      out.insert(out.end(), property.text.begin(), property.text.end());
      putU16(out, property.values[3]);
      putU16(out, property.values[4]);
    } else {
      for (std::size_t i = 0; i < payloadNumbers(info->payload); ++i) {
        putU16(out, property.values[i]);
      }
    }
  }
  // Ends the property list. This is the 1 in smallestObject.
  out.push_back(0xFF);
  const bool grouped = object.category == TObjectCategory::Outfit && layout.frameGroups;
  if (object.grouped != grouped) {
    reason = grouped ? "one sprite block where this layout stores an outfit's frame groups"
                     : "frame groups, which this layout does not store for it";
    return false;
  }
  // An ungrouped object is exactly one block, with no count or group type written.
  if (!grouped && object.groups.size() != 1) {
    reason = std::to_string(object.groups.size()) + " sprite blocks where the layout stores one";
    return false;
  }
  if (grouped) {
    if (object.groups.size() > 255) {
      reason = std::to_string(object.groups.size()) + " frame groups, more than 255";
      return false;
    }
    // The group count is one byte, hence the limit of 255.
    out.push_back(static_cast<std::uint8_t>(object.groups.size()));
  }
  for (const TFrameGroup& group : object.groups) {
    if (grouped) out.push_back(group.type);
    if (!encodeBlock(group.block, layout, out, reason)) return false;
  }
  return true;
}

// Reads the header and every object, telling `onObject` of each. False, with where it stopped,
// when the bytes do not read to their exact end as `layout`.
template <typename OnHeader, typename OnObject>
bool walkFile(std::span<const std::uint8_t> bytes, const TObjectLayout& layout,
              TObjectReadError& error, OnHeader&& onHeader, OnObject&& onObject) {
  // Cleared first, so no field from an earlier read survives into this error.
  error = {};
  if (bytes.empty()) {
    error.reason = "the file is empty";
    return false;
  }
  if (bytes.size() > kMaxObjectFileBytes) {
    error.reason = "the file is larger than " + std::to_string(kMaxObjectFileBytes) + " bytes";
    return false;
  }
  if (bytes.size() < kObjectHeaderBytes) {
    error.reason = "the file ends inside its 12-byte header, after " + bytesText(bytes.size());
    return false;
  }
  const TObjectHeader header = headerOf(bytes.data());
  // Room is set aside for the objects only when the file can hold as many as the header counts.
  std::uint64_t smallest = 0;
  for (const TObjectCategory category : kObjectCategories) {
    // 64-bit, so large counts cannot overflow. Example: 1,000 objects at 8 bytes each need 8,000
    // bytes after the header. A header claiming 65,535 outfits in a 100-byte file does not fit,
    // and no room is reserved for its entries.
    smallest += std::uint64_t{header.count(category)} * smallestObject(layout, category);
  }
  const std::size_t body = bytes.size() - kObjectHeaderBytes;
  const bool fits = smallest <= body;
  onHeader(header, fits);
  // The walk starts right after the header, at an offset into the whole file, so failure offsets
  // are file offsets.
  TCursor in{bytes.data(), bytes.size(), kObjectHeaderBytes};
  TWalkFailure failure;
  for (const TObjectCategory category : kObjectCategories) {
    const std::uint32_t count = header.count(category);
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::size_t start = in.pos;
      TMeasure measure;
      if (!detail::walkObject(in, layout, category, measure, failure)) {
        error.category = category;
        // IDs run from each category's first ID, so object k of a category is firstIdOf + k.
        error.id = firstIdOf(category) + k;
        error.offset = failure.offset;
        error.reason = failure.reason;
        // A header whose counts could never fit is the likelier cause, so it is added to whatever
        // the walk reports.
        if (!fits) {
          error.reason += " (the header counts " + std::to_string(header.objects()) +
                          " objects, more than the " + bytesText(body) + " after it can hold)";
        }
        return false;
      }
      // Passes the start offset, the size, the texture offset from the object's start, and the
      // sprite references it holds.
      onObject(start, in.pos - start, measure.textureAt - start, measure.references);
    }
  }
  // Bytes after the last object counted by the header make the read fail.
  if (in.pos != bytes.size()) {
    error.offset = in.pos;
    const std::size_t extra = bytes.size() - in.pos;
    error.reason = bytesText(extra) + (extra == 1 ? " follows" : " follow") + " the last object";
    return false;
  }
  return true;
}

}  // namespace

std::optional<TObjectHeader> objectHeaderOf(std::span<const std::uint8_t> bytes) {
  // Only the length is checked; the counts are taken as they are.
  if (bytes.size() < kObjectHeaderBytes) return std::nullopt;
  return headerOf(bytes.data());
}

std::string TObjectReadError::text() const {
  std::string where = category ? objectName(*category, id) + " at offset " : "at offset ";
  return where + std::to_string(offset) + ": " + reason;
}

TObjectCategory TObjectFile::categoryOf(std::size_t index) const noexcept {
  // Objects are numbered across categories in kObjectCategories order. Example: with 3 of the
  // first category and 2 of the next, index 4 is in the second. An index past every count gives
  // Missile.
  for (const TObjectCategory category : kObjectCategories) {
    const std::uint32_t count = FHeader.count(category);
    if (index < count) return category;
    index -= count;
  }
  return TObjectCategory::Missile;
}

std::uint32_t TObjectFile::idOf(std::size_t index) const noexcept {
  for (const TObjectCategory category : kObjectCategories) {
    const std::uint32_t count = FHeader.count(category);
    // As with categoryOf: index 4 there gives the second category's first ID plus 1, and an index
    // past every count gives 0.
    if (index < count) return firstIdOf(category) + static_cast<std::uint32_t>(index);
    index -= count;
  }
  return 0;
}

std::optional<std::size_t> TObjectFile::indexOf(TObjectCategory category,
                                                std::uint32_t id) const noexcept {
  // The sum of the counts of every category before `category` is where its objects begin.
  std::size_t base = 0;
  for (const TObjectCategory each : kObjectCategories) {
    if (each == category) break;
    base += FHeader.count(each);
  }
  const std::uint32_t first = firstIdOf(category);
  // id − first is taken only once id ≥ first, so it cannot wrap.
  if (id < first || id - first >= FHeader.count(category)) return std::nullopt;
  return base + (id - first);
}

std::span<const std::uint8_t> TObjectFile::bytesOf(std::size_t index) const noexcept {
  // `index` must be below the number of entries; nothing here checks it.
  const TEntry& entry = FEntries[index];
  const std::vector<std::uint8_t>& source = entry.edited ? FEdited : FBytes;
  return {source.data() + entry.offset, entry.size};
}

bool TObjectFile::decode(std::size_t index, TObject& object, std::string& reason) const {
  const std::span<const std::uint8_t> bytes = bytesOf(index);
  TObject decoded;
  decoded.category = categoryOf(index);
  decoded.id = idOf(index);
  // Set before the walk, since the walk does not report whether the object is grouped.
  decoded.grouped = decoded.category == TObjectCategory::Outfit && FLayout.frameGroups;
  TDecode visit(decoded, FLayout);
  TCursor in{bytes.data(), bytes.size(), 0};
  TWalkFailure failure;
  if (!detail::walkObject(in, FLayout, decoded.category, visit, failure)) {
    reason = failure.reason;
    return false;
  }
  // Assigned only after a full walk, so a failure leaves `object` as it was.
  object = std::move(decoded);
  return true;
}

bool TObjectFile::replace(std::size_t index, const TObject& object, std::string& reason) {
  // A replacement must be for the same category and ID in the same slot, so indexes, IDs and the
  // header counts never change.
  if (index >= FEntries.size() || object.category != categoryOf(index) ||
      object.id != idOf(index)) {
    reason = "the file has no " + objectName(object.category, object.id) + " at that place";
    return false;
  }
  std::vector<std::uint8_t> encoded;
  if (!encodeInto(object, FLayout, encoded, reason)) return false;
  const std::span<const std::uint8_t> current = bytesOf(index);
  // Identical bytes change nothing, and FEdited does not grow.
  if (std::equal(encoded.begin(), encoded.end(), current.begin(), current.end())) return true;
  // FEdited only grows: bytes that are replaced again stay behind, so repeated edits count against
  // the limit.
  if (FEdited.size() + encoded.size() > kMaxObjectFileBytes) {
    reason = "the changed objects take more than " + std::to_string(kMaxObjectFileBytes) + " bytes";
    return false;
  }
  TCursor in{encoded.data(), encoded.size(), 0};
  TMeasure measure;
  TWalkFailure failure;
  // The same walk a read file passes. It also gives the texture offset, relative to the object, as
  // walkFile stores it.
  if (!detail::walkObject(in, FLayout, object.category, measure, failure) ||
      in.pos != encoded.size()) {
    reason = "the encoded object does not read back: " + failure.reason;
    return false;
  }
  TEntry& entry = FEntries[index];
  entry.offset = static_cast<std::uint32_t>(FEdited.size());
  entry.size = static_cast<std::uint32_t>(encoded.size());
  entry.edited = 1;
  entry.texture = static_cast<std::uint32_t>(measure.textureAt);
  FEdited.insert(FEdited.end(), encoded.begin(), encoded.end());
  // The object's sprite count may have changed, which moves the first reference of every object
  // after it.
  recountReferences(index);
  return true;
}

void TObjectFile::recountReferences(std::size_t from) {
  // The first reference of `from` does not depend on its own bytes, so counting restarts there.
  // Past the end, the total is kept.
  std::uint64_t next = from < FEntries.size() ? FEntries[from].firstReference : FReferences;
  for (std::size_t i = from; i < FEntries.size(); ++i) {
    FEntries[i].firstReference = static_cast<std::uint32_t>(next);
    const std::span<const std::uint8_t> bytes = bytesOf(i);
    TCursor in{bytes.data(), bytes.size(), 0};
    TMeasure measure;
    TWalkFailure failure;
    // An object that does not walk adds no references.
    if (detail::walkObject(in, FLayout, categoryOf(i), measure, failure)) {
      next += measure.references;
    }
  }
  FReferences = next;
}

std::size_t TObjectFile::objectOfReference(std::uint64_t reference) const noexcept {
  // upper_bound finds the first entry starting past `reference`, and the one before holds it.
  // Example: first references 0, 4, 4 and 10 make reference 5 give index 2. An object with no
  // sprites shares its neighbour's start and is passed over.
  const auto after = std::upper_bound(
      FEntries.begin(), FEntries.end(), reference,
      [](std::uint64_t value, const TEntry& entry) { return value < entry.firstReference; });
  // With no entries, or a reference below the first start, the answer is 0. A reference past the
  // total gives the last object.
  return after == FEntries.begin() ? 0 : static_cast<std::size_t>(after - FEntries.begin() - 1);
}

std::vector<std::uint8_t> TObjectFile::bytes() const {
  // Reserved exactly, with edited objects taken in index order, so the result is one contiguous
  // file.
  std::size_t total = kObjectHeaderBytes;
  for (const TEntry& entry : FEntries) total += entry.size;
  std::vector<std::uint8_t> out;
  out.reserve(total);
  putHeader(out, FHeader);
  for (std::size_t i = 0; i < FEntries.size(); ++i) {
    const std::span<const std::uint8_t> object = bytesOf(i);
    out.insert(out.end(), object.begin(), object.end());
  }
  return out;
}

std::size_t TObjectFile::memoryBytes() const noexcept {
  // Counts capacities, not sizes, as reserved memory.
  return sizeof *this + FBytes.capacity() + FEdited.capacity() +
         FEntries.capacity() * sizeof(TEntry);
}

bool TObjectFile::build(std::uint32_t signature, const TObjectLayout& layout,
                        const std::vector<TObject>& objects, TObjectFile& file,
                        std::string& reason) {
  // Indexed by the category's enum value.
  std::array<std::uint32_t, kObjectCategoryCount> counts{};
  std::size_t at = 0;
  for (const TObjectCategory category : kObjectCategories) {
    auto& count = counts[static_cast<std::size_t>(category)];
    // Objects must come grouped by category in kObjectCategories order. Within each, IDs must run
    // on without a gap from firstIdOf.
    for (; at < objects.size() && objects[at].category == category; ++at, ++count) {
      if (objects[at].id != firstIdOf(category) + count) {
        reason = objectName(category, objects[at].id) + " stands where " +
                 objectName(category, firstIdOf(category) + count) + " belongs";
        return false;
      }
    }
  }
  // Objects left over after the last category are out of category order.
  if (at != objects.size()) {
    reason = objectName(objects[at].category, objects[at].id) + " is out of category order";
    return false;
  }
  // The first count is written as 99 plus the count, so it may reach at most 65,436. The others
  // fill 16 bits as they are.
  if (counts[0] > 0xFFFF - 99 || counts[1] > 0xFFFF || counts[2] > 0xFFFF || counts[3] > 0xFFFF) {
    reason = "more objects of one category than the header can count";
    return false;
  }
  const TObjectHeader header{
      signature, static_cast<std::uint16_t>(99 + counts[0]), static_cast<std::uint16_t>(counts[1]),
      static_cast<std::uint16_t>(counts[2]), static_cast<std::uint16_t>(counts[3])};
  std::vector<std::uint8_t> bytes;
  putHeader(bytes, header);
  for (const TObject& object : objects) {
    if (!encodeInto(object, layout, bytes, reason)) {
      reason = objectName(object.category, object.id) + ": " + reason;
      return false;
    }
  }
  TObjectReadError error;
  // A built file passes the same checks as one read from disk, and `file` is replaced only when it
  // does.
  if (!readObjectBytes(std::move(bytes), layout, file, error)) {
    reason = "the file made does not read back: " + error.text();
    return false;
  }
  return true;
}

// Reads `bytes` into `file`, taking them only when they read.
struct TObjectFileReader {
  // Sets TObjectFile's private members directly, once the walk has succeeded.
  static bool read(std::vector<std::uint8_t>& bytes, const TObjectLayout& layout, TObjectFile& file,
                   TObjectReadError& error);
};

bool TObjectFileReader::read(std::vector<std::uint8_t>& bytes, const TObjectLayout& layout,
                             TObjectFile& file, TObjectReadError& error) {
  // Built aside, so a failed walk leaves `file` as it was.
  std::vector<TObjectFile::TEntry> entries;
  std::uint64_t references = 0;
  TObjectHeader header;
  const bool read = walkFile(
      bytes, layout, error,
      [&](const TObjectHeader& fileHeader, bool fits) {
        header = fileHeader;
        // Reserved only when the counts could fit, so a lying header cannot make this allocate for
        // objects that are not there.
        if (fits) entries.reserve(fileHeader.objects());
      },
      [&](std::size_t start, std::size_t size, std::size_t texture, std::uint64_t count) {
        TObjectFile::TEntry entry;
        entry.offset = static_cast<std::uint32_t>(start);
        entry.size = static_cast<std::uint32_t>(size);
        entry.texture = static_cast<std::uint32_t>(texture);
        // The running total before this object. Sprite counts of 4, 0 and 6 give first references
        // 0, 4 and 4.
        entry.firstReference = static_cast<std::uint32_t>(references);
        entries.push_back(entry);
        references += count;
      });
  // `bytes` are not moved on failure, which lets readObjectBytesDetecting try the same bytes with
  // the next layout.
  if (!read) return false;
  TObjectFile result;
  result.FHeader = header;
  result.FLayout = layout;
  // Every entry's offset points into FBytes; the result starts with no edits.
  result.FBytes = std::move(bytes);
  result.FEntries = std::move(entries);
  result.FReferences = references;
  file = std::move(result);
  return true;
}

bool readObjectBytes(std::vector<std::uint8_t> bytes, const TObjectLayout& layout,
                     TObjectFile& file, TObjectReadError& error) {
  return TObjectFileReader::read(bytes, layout, file, error);
}

bool objectBytesRead(std::span<const std::uint8_t> bytes, const TObjectLayout& layout,
                     TObjectReadError& error) {
  // Checks only: no entries are kept and no bytes are taken.
  return walkFile(
      bytes, layout, error, [](const TObjectHeader&, bool) {},
      [](std::size_t, std::size_t, std::size_t, std::uint64_t) {});
}

bool readObjectBytesDetecting(std::vector<std::uint8_t> bytes,
                              const std::vector<TObjectLayout>& first, TObjectFile& file,
                              TObjectDetection& detection) {
  // Reset, so nothing from an earlier detection is left in it.
  detection = {};
  bool furthestSet = false;
  const std::vector<TObjectLayout> order = layoutsToTry(first);
  for (std::size_t i = 0; i < order.size(); ++i) {
    TObjectReadError error;
    // The first layout that reads wins. detection.first says whether it was the one asked for
    // first.
    if (TObjectFileReader::read(bytes, order[i], file, error)) {
      detection.layout = order[i];
      detection.read = true;
      detection.first = i == 0;
      if (i > 0) {
        // `bytes` now belongs to `file`, so the remaining layouts are tried against its copy. This
        // reports every other layout that reads the same bytes.
        const std::span<const std::uint8_t> read = file.originalBytes();
        for (std::size_t j = i + 1; j < order.size(); ++j) {
          TObjectReadError ignored;
          if (objectBytesRead(read, order[j], ignored)) detection.alsoRead.push_back(order[j]);
        }
      }
      return true;
    }
    // The error of the first layout is kept apart. `error` and `layout` follow the try that got
    // furthest by offset, and ties keep the earlier one.
    if (i == 0) detection.firstFailure = error;
    if (!furthestSet || error.offset > detection.error.offset) {
      detection.layout = order[i];
      detection.error = error;
      furthestSet = true;
    }
  }
  return false;
}

bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
  try {
    platform::InputFile file(path);
    // Refused before any allocation, so a huge reported size costs nothing.
    if (file.sizeHint() > kMaxObjectFileBytes) {
      reason = "the file is larger than " + std::to_string(kMaxObjectFileBytes) + " bytes";
      return false;
    }
    // Exactly the size the system reports, then whatever the file has grown by since.
    std::vector<std::uint8_t> read(static_cast<std::size_t>(file.sizeHint()));
    std::size_t got = 0;
    while (got < read.size()) {
      const std::size_t n = file.read(read.data() + got, read.size() - got);
      // A file that shrank since its size was taken ends early, and the vector is cut to what
      // came.
      if (n == 0) break;
      got += n;
    }
    read.resize(got);
    std::uint8_t more[1 << 16];
    // Reads on in 64 KiB pieces until the file gives nothing more, keeping to the same size limit.
    while (const std::size_t n = file.read(more, sizeof more)) {
      if (read.size() + n > kMaxObjectFileBytes) {
        reason = "the file is larger than " + std::to_string(kMaxObjectFileBytes) + " bytes";
        return false;
      }
      read.insert(read.end(), more, more + n);
    }
    bytes = std::move(read);
    return true;
  } catch (const platform::FileError& error) {
    reason = error.reason();
    return false;
  }
}

bool writeObjectFile(const std::string& path, const TObjectFile& file, std::string& reason) {
  const std::vector<std::uint8_t> bytes = file.bytes();
  try {
    // The durability argument is left at writeFileAtomically's default.
    writeFileAtomically(path, bytes.data(), bytes.size());
    return true;
  } catch (const std::runtime_error& error) {
    reason = error.what();
    return false;
  }
}

bool encodeObject(const TObject& object, const TObjectLayout& layout,
                  std::vector<std::uint8_t>& out, std::string& reason) {
  std::vector<std::uint8_t> encoded;
  // Encoded aside, so a refused object appends nothing to `out`.
  if (!encodeInto(object, layout, encoded, reason)) return false;
  out.insert(out.end(), encoded.begin(), encoded.end());
  return true;
}

}  // namespace tess::objects
