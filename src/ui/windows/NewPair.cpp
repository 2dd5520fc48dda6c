/*
 * Decides whether a new sprite and object file pair may be written. A path naming a file open in
 * the editor is refused with a message, and files that already exist need a yes.
 */
#include "ui/windows/NewPair.h"

#include <filesystem>
#include <system_error>

#include "core/editorCore.h"
#include "core/spriteObjects.h"
#include "platform/platform.h"

namespace tess {

namespace {

bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(platform::pathFromUtf8(path), error);
}

}  // namespace

bool mayWriteNewPair(const TEditorCore& core, const std::string& spritePath,
                     const std::string& objectPath, const std::string& refusal,
                     const std::string& caption) {
  IEditorHost& host = core.host();
  // With no object file open this is an empty path, which the loop skips like an unnamed sprite
  // file.
  const std::string objectsOpen = core.objects ? core.objects->path() : std::string();
  for (const std::string& source : {core.currentFileName, objectsOpen}) {
    if (!source.empty() &&
        (platform::sameFile(spritePath, source) || platform::sameFile(objectPath, source))) {
      host.showMessage(refusal, caption, TMsgIcon::Error);
      return false;
    }
  }
  // The question comes only when either file exists; a failed existence check counts as absent.
  return !(exists(spritePath) || exists(objectPath)) ||
         host.askYesNo(fileNameOf(spritePath) + " or " + fileNameOf(objectPath) +
                           " already exists. Replace them?",
                       "Files", TMsgIcon::Warning);
}

}  // namespace tess
