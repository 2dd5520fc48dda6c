/*
 * Finds the object file that pairs with a sprite file and words what the editor reports about it.
 * Path helpers go from a sprite path to the matching .dat, either one that exists or the name a
 * save would use. The text helpers read a TOpenObjects, with its opening result, header counts and
 * sprite usage, to report what was opened and which objects an edit of given sprite IDs reaches.
 */
#include "core/spriteObjects.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/wording.h"
#include "objects/objectTypes.h"
#include "platform/platform.h"

namespace tess {

namespace {

// The category counts of a header in words: "33,000 items, 1,000 outfits and 5 effects"; the
// categories the file has none of are left out.
std::string contentsText(const objects::TObjectHeader& header) {
  std::vector<std::string> parts;
  for (const objects::TObjectCategory category : objects::kObjectCategories) {
    const std::uint32_t count = header.count(category);
    if (count > 0) parts.push_back(counted(count, std::string(objects::categoryName(category))));
  }
  if (parts.empty()) return "no objects";
  std::string text = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // Each later part is joined by ", ", and the last by " and ": three parts give "a, b and c",
    // and one part stands alone.
    text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return text;
}

}  // namespace

std::string objectFileBeside(const std::string& spritePath) {
  if (spritePath.empty()) return {};
  const std::filesystem::path sprites = platform::pathFromUtf8(spritePath);
  std::string extension = platform::utf8FromPath(sprites.extension());
  // Only ASCII letters are lowered, so ".DAT" and ".Dat" both match ".dat" below.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  // An object file never goes with itself, however its name is written.
  if (extension == ".dat") return {};
  // Systems that tell upper from lower case in names see a client's "TIBIA.DAT" only when asked
  // for it by that name; where they do not, the first name finds it whatever its case.
  for (const char* objectExtension : {".dat", ".DAT", ".Dat"}) {
    std::filesystem::path candidate = sprites;
    candidate.replace_extension(objectExtension);
    // With an error code, a path that cannot be checked counts as missing instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      return platform::utf8FromPath(candidate);
    }
  }
  return {};
}

std::string fileNameOf(const std::string& path) {
  return platform::utf8FromPath(platform::pathFromUtf8(path).filename());
}

std::string objectFileFor(const std::string& spritePath) {
  std::string beside = objectFileBeside(spritePath);
  if (!beside.empty()) return beside;
  // When no object file exists, the sprite path with its extension replaced gives the name. A path
  // without an extension simply gains ".dat".
  std::filesystem::path objects = platform::pathFromUtf8(spritePath);
  objects.replace_extension(".dat");
  return platform::utf8FromPath(objects);
}

std::string objectsOpenedText(const TOpenObjects& objects) {
  return "Opened " + objects.fileName() + " as " + objects.opening().layoutName + ": " +
         contentsText(objects.file().header());
}

std::vector<std::string> objectsOpenedNotes(const TOpenObjects& objects, std::size_t spriteCount) {
  std::vector<std::string> notes;
  const TObjectOpening& opening = objects.opening();
  if (!opening.firstFailure.empty()) {
    notes.push_back("The layout tried first did not read it: " + opening.firstFailure);
  }
  for (const std::string& also : opening.alsoRead) notes.push_back("It reads as " + also + " too");
  const std::uint32_t highest = objects.usage().summary().highestId;
  // Only an ID above the count is reported: an ID equal to spriteCount still falls within the
  // file.
  if (highest > spriteCount) {
    notes.push_back("Its objects draw sprites up to ID " + std::to_string(highest) +
                    "; the sprite file has " + counted(spriteCount, "sprite"));
  }
  return notes;
}

std::size_t objectsDrawingAny(const TOpenObjects& objects,
                              const std::vector<std::uint32_t>& sprites) {
  std::vector<std::size_t> drawing;
  for (const std::uint32_t sprite : sprites) {
    for (const std::uint32_t reference : objects.usage().referencesTo(sprite)) {
      drawing.push_back(objects.file().objectOfReference(reference));
    }
  }
  // Several references, from one sprite or from several, can lead to the same object. Sorting and
  // then unique counts each object once.
  std::sort(drawing.begin(), drawing.end());
  return static_cast<std::size_t>(std::unique(drawing.begin(), drawing.end()) - drawing.begin());
}

std::string objectsReachedNote(const TOpenObjects& objects,
                               const std::vector<std::uint32_t>& sprites) {
  const std::size_t reached = objectsDrawingAny(objects, sprites);
  if (reached == 0) return {};
  const std::string objectsText = counted(reached, "object");
  // This counts the given sprites that any object uses, so it can be compared with how many
  // sprites were edited.
  const auto drawn = static_cast<std::size_t>(std::count_if(
      sprites.begin(), sprites.end(), [&](std::uint32_t sprite) { return objects.used(sprite); }));
  // Worked case: 5 edited sprites all used gives "Drawn by 7 objects". If only 2 are used, it
  // gives "2 of them drawn by 7 objects".
  if (drawn == sprites.size()) return "Drawn by " + objectsText;
  return groupedNumber(drawn) + " of them drawn by " + objectsText;
}

}  // namespace tess
