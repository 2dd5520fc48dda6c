/*
 * Holds an object file that has been read, together with a sprite-usage index built over it, and
 * answers which objects and which places draw a given sprite. open reads the file's bytes and
 * passes them to openObjectBytes, and the constructor then builds FUsage over every ID up to the
 * highest the file names. spriteUsers walks the index's references to one sprite, folds adjacent
 * references into the same object into one user, and decodes that object so placeWords can word
 * the place. userText and usedByText turn those users into the "used by" line.
 */
#include "core/openObjects.h"

#include <algorithm>
#include <utility>

#include "core/wording.h"
#include "platform/platform.h"

namespace tess {

namespace {

// The number of sprites "used by" is built for: every ID the file names.
std::uint32_t usageRange(const objects::TObjectFile& file) {
  // Sizing the index by the highest named ID makes its unused list stop there; unused() appends
  // anything beyond it.
  return objects::summarizeReferences(file).highestId;
}

// Indexed by pattern x modulo 4, for outfits with four x patterns.
constexpr const char* kDirections[] = {"north", "east", "south", "west"};

// Where a use lies in its object, with only the parts that tell places of it apart.
std::string placeWords(const objects::TObject& object, const objects::TSpriteUse& use) {
  std::vector<std::string> words;
  const objects::TBlockShape* shape = nullptr;
  // A group index out of range leaves `shape` null, so only moving or idle can be worded.
  if (use.group < object.groups.size()) shape = &object.groups[use.group].block.shape;
  const objects::TSpritePlace& at = use.place;
  const bool outfit = object.category == objects::TObjectCategory::Outfit;
  if (shape != nullptr) {
    // An outfit with four x patterns reads x as a direction, y as an addon and z as mounted: x=2,
    // y=1, z=1 gives "south, addon 1, mounted". Other objects give 1-based coordinates only when
    // an axis has more than one pattern: x=0, y=1, z=0 gives "pattern 1,2,1".
    if (outfit && shape->patternX == 4) {
      words.emplace_back(kDirections[at.x % 4]);
    } else if (shape->patternX > 1 || shape->patternY > 1 || shape->patternZ > 1) {
      words.push_back("pattern " + std::to_string(at.x + 1) + "," + std::to_string(at.y + 1) + "," +
                      std::to_string(at.z + 1));
    }
    if (outfit && shape->patternX == 4) {
      if (at.y > 0) words.push_back("addon " + std::to_string(at.y));
      if (at.z > 0) words.emplace_back("mounted");
    }
  }
  // groupType 1 is worded moving; any other value idle.
  if (object.grouped) words.emplace_back(use.groupType == 1 ? "moving" : "idle");
  // Layer 0 is never named; on an outfit any higher layer is "template".
  if (shape != nullptr && shape->layers > 1 && at.layer > 0) {
    words.emplace_back(outfit ? "template" : "layer " + std::to_string(at.layer + 1));
  }
  if (shape != nullptr && shape->frames > 1)
    words.push_back("frame " + std::to_string(at.frame + 1));
  std::string text;
  // Joined with ", "; empty when nothing applies, as for an object of one picture.
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

}  // namespace

bool TOpenObjects::open(const std::string& path, const std::optional<TVersionInfo>& chosen,
                        const std::vector<TVersionInfo>& versions,
                        std::unique_ptr<TOpenObjects>& result, std::string& reason) {
  std::vector<std::uint8_t> bytes;
  // Both failures return before `result` is assigned, so it keeps what it held.
  if (!objects::readFileBytes(path, bytes, reason)) return false;
  TObjectOpening opening;
  if (!openObjectBytes(std::move(bytes), chosen, versions, opening, reason)) return false;
  result = std::make_unique<TOpenObjects>(path, std::move(opening));
  return true;
}

// FUsage reads FOpening.file, which works because FOpening is declared, and so initialised, before
// FUsage.
TOpenObjects::TOpenObjects(std::string path, TObjectOpening opening)
    : FPath(std::move(path)),
      FOpening(std::move(opening)),
      FUsage(FOpening.file, usageRange(FOpening.file)) {}

std::string TOpenObjects::fileName() const {
  return platform::utf8FromPath(platform::pathFromUtf8(FPath).filename());
}

std::vector<objects::TSpriteUse> TOpenObjects::usesOf(std::uint32_t sprite) const {
  return FUsage.usesOf(file(), sprite);
}

std::size_t TOpenObjects::objectsDrawing(std::uint32_t sprite) const {
  std::size_t objects = 0;
  std::size_t last = file().size();
  // Counts each run of adjacent references into the same object once; `last` starts at
  // file().size(), an index no object has, so the first reference always counts.
  for (const std::uint32_t reference : FUsage.referencesTo(sprite)) {
    const std::size_t object = file().objectOfReference(reference);
    if (object != last) ++objects;
    last = object;
  }
  return objects;
}

// FUsage.unused() is ascending, and upper_bound drops the IDs above spriteCount. If the file names
// IDs up to 500 and spriteCount is 520, the unused IDs up to 500 are kept and 501 to 520 appended,
// keeping the order; with spriteCount below 500 the loop adds nothing.
std::vector<std::uint32_t> TOpenObjects::unused(std::uint32_t spriteCount) const {
  std::vector<std::uint32_t> sprites = FUsage.unused();
  sprites.erase(std::upper_bound(sprites.begin(), sprites.end(), spriteCount), sprites.end());
  // Sprites beyond every ID the file names are drawn by nothing.
  for (std::uint32_t sprite = FUsage.spriteCount() + 1; sprite <= spriteCount; ++sprite) {
    sprites.push_back(sprite);
  }
  return sprites;
}

std::vector<TSpriteUser> spriteUsers(const TOpenObjects& objects, std::uint32_t sprite) {
  std::vector<TSpriteUser> users;
  const objects::TObjectFile& file = objects.file();
  std::size_t last = file.size();
  // One TObject is reused for each decode.
  objects::TObject object;
  for (const std::uint32_t reference : objects.usage().referencesTo(sprite)) {
    const std::size_t index = file.objectOfReference(reference);
    // A further reference into the same object only counts as another place; users.back() exists
    // because `last` starts at an index no object has.
    if (index == last) {
      ++users.back().morePlaces;
      continue;
    }
    last = index;
    const objects::TReferenceAt at = objects::referenceAt(file, reference);
    TSpriteUser user;
    user.category = at.use.category;
    user.id = at.use.id;
    std::string reason;
    // When the object does not decode, the user is still listed, with `where` left empty.
    if (file.decode(index, object, reason)) user.where = placeWords(object, at.use);
    users.push_back(std::move(user));
  }
  return users;
}

std::string userText(const TSpriteUser& user) {
  std::string inside = user.where;
  if (user.morePlaces > 0) {
    // "south, moving, frame 2" with morePlaces 1 becomes "south, moving, frame 2; 1 more place".
    inside += (inside.empty() ? "" : "; ") + counted(user.morePlaces, "more place");
  }
  const std::string name = objects::objectName(user.category, user.id);
  return inside.empty() ? name : name + " (" + inside + ")";
}

std::string usedByText(const TOpenObjects& objects, std::uint32_t sprite, std::size_t shown) {
  const std::string head = "Sprite " + std::to_string(sprite) + ": ";
  const std::vector<TSpriteUser> users = spriteUsers(objects, sprite);
  if (users.empty()) return head + "no object draws it";
  std::string text;
  for (std::size_t i = 0; i < users.size() && i < shown; ++i) {
    text += (i == 0 ? "" : ", ") + userText(users[i]);
  }
  // With 10 users and shown 8: eight are listed, then "and 2 more objects".
  if (users.size() > shown) text += " and " + counted(users.size() - shown, "more object");
  return head + text;
}

}  // namespace tess
