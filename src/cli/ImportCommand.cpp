/*
 * Adds images to a sprite file as new sprites and saves the result to --out, or over the file
 * itself with --force. Every image is read into one reused bitmap and cut into sprites: into a
 * grid of 32x32 tiles with --sheet, or into one sprite with --fit or when the image is exactly
 * 32x32. All sprites gather in one list before the file changes. Only after every image is read
 * and the count fits does TSpriteDocument append them, and saveAs then writes the file in its own
 * signature and layout.
 */
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "core/saveRules.h"
#include "core/spriteImport.h"
#include "platform/platform.h"

#include "cli/Commands.h"
#include "cli/SpriteIo.h"
#include "core/spriteDocument.h"
#include "core/spriteEdits.h"
#include "core/wording.h"
#include "image/imageFile.h"
#include "image/spriteSheet.h"

namespace tess::cli {

namespace fs = std::filesystem;

int runImport(TCliContext& context) {
  const auto& arguments = context.arguments();
  const auto& operands = arguments.operands;
  if (operands.size() < 2) {
    context.usageError("import takes FILE IMAGE...");
    return kExitTrouble;
  }
  const std::string& input = operands[0];
  const bool force = arguments.has("force");
  // out falls back to the input itself, which the check below allows only with --force.
  const std::string out = arguments.value("out").value_or(input);
  if (!arguments.has("out") && !force) {
    context.error(input, "import replaces FILE only with --force; or name another with --out");
    return kExitTrouble;
  }
  std::string reason;
  // The output is checked before the sprite file is read, so a refused output costs no loading.
  if (!mayWrite(out, force, reason)) {
    context.error(out, reason);
    return kExitTrouble;
  }
  TOpenedFile opened;
  if (!openSpriteFile(context, input, opened)) return kExitTrouble;

  // One picture serves every image, as in the editor's Add.
  TBitmap32 picture;
  const bool sheets = arguments.has("sheet");
  const bool fit = arguments.has("fit");
  const bool keepEmpty = arguments.has("keep-empty");
  std::vector<std::unique_ptr<TSprite>> sprites;
  for (std::size_t i = 1; i < operands.size(); ++i) {
    const std::string& image = operands[i];
    ImageReadError error;
    const bool read = loadImageFile(
        image, picture, opened.layout.alpha ? ImportAlpha::Keep : ImportAlpha::OverWhite, &error);
    // A broken BMP has its own reason. Any other failure gets the generic message below.
    if (!read && error.brokenBmp) {
      context.error(image, "cannot read the image: " + error.reason);
      return kExitTrouble;
    }
    if (!read) {
      // The reader looks at the file's first bytes, and at its name only when they say nothing.
      context.error(image, "is not a PNG or BMP image, or cannot be read");
      return kExitTrouble;
    }
    try {
      if (sheets) {
        if (!isSheetSize(picture.Width(), picture.Height())) {
          context.error(image, std::to_string(picture.Width()) + "x" +
                                   std::to_string(picture.Height()) +
                                   " is not a whole number of 32x32 tiles");
          return kExitTrouble;
        }
        // Fully transparent tiles are left out, as the editor's import does by default.
        if (const std::size_t leftOut = importTiles(picture, !keepEmpty, sprites); leftOut > 0) {
          context.note(image, counted(leftOut, "fully transparent tile") +
                                  " left out (--keep-empty keeps them)");
        }
      } else {
        const bool whole = picture.Width() == kSpriteSide && picture.Height() == kSpriteSide;
        if (!whole && !fit) {
          context.error(image, "is " + std::to_string(picture.Width()) + "x" +
                                   std::to_string(picture.Height()) +
                                   ", not 32x32; give --fit to cut or pad it as the editor's Add "
                                   "does, or --sheet to cut it into tiles");
          return kExitTrouble;
        }
        // Only the file name, without its folder, is handed to importWhole.
        const std::string name = platform::utf8FromPath(platform::pathFromUtf8(image).filename());
        std::vector<std::string> notes;
        importWhole(picture, name, sprites, notes);
        for (const std::string& note : notes) context.note({}, note);
      }
    } catch (const std::exception& error) {
      context.error(image, std::string("cannot add the sprite: ") + error.what());
      return kExitTrouble;
    }
  }

  TSpriteFile& file = *opened.file;
  const std::size_t added = sprites.size();
  const std::size_t total = file.Sprites.size() + added;
  // The count is checked once for all images together, since each image alone could fit while
  // their sum does not.
  if (!countFits(opened.layout.sprite32, total)) {
    context.error(input, "would have " + std::to_string(total) +
                             " sprites; its count is 16 bits wide and holds at most " +
                             std::to_string(kMaxSprites16));
    return kExitTrouble;
  }
  TSpriteDocument document(file);
  std::int32_t first = 0;
  try {
    // appendSprites returns the ID the first new sprite gets, and the rest follow one by one: 3
    // sprites after first = 101 get IDs 101, 102 and 103.
    first = document.appendSprites(sprites);
  } catch (const std::exception& error) {
    context.error(input, std::string("cannot add the sprites: ") + error.what());
    return kExitTrouble;
  }
  TProgress progress("writing " + out, context.showProgress());
  // The progress hook is added before saveAs so the save can report each sprite it writes.
  file.onLoadSprite.push_back(TonLoadSprite(&progress, &TProgress::onSprite));
  if (!saveAs(file, out, file.signature, opened.layout, opened.layout)) {
    context.error(out, writeFailureReason(out, file.errorString()));
    return kExitTrouble;
  }
  std::vector<std::int32_t> ids;
  for (std::size_t i = 0; i < added; ++i) ids.push_back(first + static_cast<std::int32_t>(i));
  // added can be 0 when a sheet held only transparent tiles; then no ID list is printed.
  context.print(out + ": " + countOf(added, "sprite") + " added" +
                (added == 0   ? std::string()
                 : added == 1 ? ", ID " + formatIdList(ids)
                              : ", IDs " + formatIdList(ids)));
  return kExitOk;
}

}  // namespace tess::cli
