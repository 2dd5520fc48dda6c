/*
 * Works out which layouts to try on an object file and how to name them, from the file's first
 * four bytes and the version catalog. openObjectBytes reads the signature and asks
 * objectLayoutsFor for the layouts to try first: the chosen version's, then that of the first
 * catalog entry with the signature. It hands the bytes to objects::readObjectBytesDetecting and
 * puts the detection into words through objectLayoutName. openingOf builds the same TObjectOpening
 * for objects already in memory, marking them as read by the first layout without running
 * detection. versionWithObjectSignature is the lookup of a signature's owner that all of them
 * share.
 */
#include "core/objectVersion.h"

#include <algorithm>

namespace tess {

namespace {

// The first four bytes, little-endian.
std::uint32_t signatureOf(const std::vector<std::uint8_t>& bytes) noexcept {
  // Fewer than four bytes give 0 instead of reading past the end.
  if (bytes.size() < 4) return 0;
  // Little-endian, so bytes 01 02 03 04 give 0x04030201.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

const TVersionInfo* versionWithObjectSignature(std::uint32_t signature,
                                               const std::vector<TVersionInfo>& versions) noexcept {
  // The first match in catalog order wins, so when two entries list the same signature the earlier
  // one owns it.
  const auto found = std::find_if(versions.begin(), versions.end(), [&](const TVersionInfo& v) {
    return std::find(v.objectSignatures.begin(), v.objectSignatures.end(), signature) !=
           v.objectSignatures.end();
  });
  // A pointer into `versions`, valid only while that vector is not changed.
  return found == versions.end() ? nullptr : &*found;
}

std::vector<objects::TObjectLayout> objectLayoutsFor(const std::optional<TVersionInfo>& chosen,
                                                     std::uint32_t signature,
                                                     const std::vector<TVersionInfo>& versions) {
  // Order matters: these are tried before every other layout, and the chosen version's goes first
  // so that it beats the signature's owner. The list may be empty or hold the same layout twice.
  std::vector<objects::TObjectLayout> first;
  if (chosen && chosen->objectLayout) first.push_back(*chosen->objectLayout);
  const TVersionInfo* const owner = versionWithObjectSignature(signature, versions);
  if (owner && owner->objectLayout) first.push_back(*owner->objectLayout);
  return first;
}

std::string objectLayoutName(const objects::TObjectLayout& layout,
                             const std::optional<TVersionInfo>& chosen, std::uint32_t signature,
                             const std::vector<TVersionInfo>& versions) {
  // This compares the optional layout with `layout`, so a version lends its name only when its
  // layout is exactly this one; `chosen` is checked before the owner.
  if (chosen && chosen->objectLayout == layout) return describeLayout(layout, chosen->name);
  const TVersionInfo* const owner = versionWithObjectSignature(signature, versions);
  if (owner && owner->objectLayout == layout) return describeLayout(layout, owner->name);
  return describeLayout(layout);
}

bool openObjectBytes(std::vector<std::uint8_t> bytes, const std::optional<TVersionInfo>& chosen,
                     const std::vector<TVersionInfo>& versions, TObjectOpening& opening,
                     std::string& reason) {
  // The signature is taken before `bytes` is moved into the reader below.
  const std::uint32_t signature = signatureOf(bytes);
  const std::vector<objects::TObjectLayout> first = objectLayoutsFor(chosen, signature, versions);
  TObjectOpening result;
  // `version` follows the signature alone, whichever layout ends up reading the file; it stays
  // empty when no entry lists the signature.
  if (const TVersionInfo* const owner = versionWithObjectSignature(signature, versions)) {
    result.version = *owner;
  }
  const auto name = [&](const objects::TObjectLayout& layout) {
    return objectLayoutName(layout, chosen, signature, versions);
  };
  const bool read =
      objects::readObjectBytesDetecting(std::move(bytes), first, result.file, result.detection);
  const objects::TObjectDetection& detection = result.detection;
  if (!read) {
    // Too short for any layout to start on: no layout to name.
    if (!detection.error.category && detection.error.offset < objects::kObjectHeaderBytes) {
      reason = detection.error.reason;
    } else {
      reason = "the file reads in no layout; as " + name(detection.layout) +
               " it comes furthest: " + detection.error.text();
    }
    return false;
  }
  result.layoutName = name(detection.layout);
  // firstFailure is set only when a layout other than the first one tried read the file, there was
  // a first layout and the reader recorded where it stopped. It names first.front(), which is the
  // chosen version's layout when there is one.
  if (!detection.first && !first.empty() && detection.firstFailure) {
    result.firstFailure = name(first.front()) + " stops at " + detection.firstFailure->text();
  }
  for (const objects::TObjectLayout& layout : detection.alsoRead) {
    result.alsoRead.push_back(name(layout));
  }
  // `opening` is assigned only here, so on failure the caller's opening keeps what it held.
  opening = std::move(result);
  return true;
}

// With no bytes to detect, the detection is filled in by hand as read by the first layout, so
// firstFailure and alsoRead stay empty.
TObjectOpening openingOf(objects::TObjectFile file, const TVersionInfo& chosen,
                         const std::vector<TVersionInfo>& versions) {
  TObjectOpening opening;
  opening.file = std::move(file);
  opening.detection.layout = opening.file.layout();
  opening.detection.read = true;
  opening.detection.first = true;
  // The header's signature stands in for the first four bytes that openObjectBytes would read.
  const std::uint32_t signature = opening.file.header().signature;
  if (const TVersionInfo* owner = versionWithObjectSignature(signature, versions)) {
    opening.version = *owner;
  }
  opening.layoutName = objectLayoutName(opening.file.layout(), chosen, signature, versions);
  return opening;
}

}  // namespace tess
