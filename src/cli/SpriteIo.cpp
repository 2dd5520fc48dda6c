/*
 * Thin wrappers over loading and saving, where saveAs lets the read layout's alpha decide the
 * saved alpha.
 */
#include "cli/SpriteIo.h"

#include "core/saveRules.h"

namespace tess::cli {

bool loadAs(TSpriteFile& file, const std::string& path, TSprLayout layout) {
  return file.load(path, layout);
}

bool saveAs(TSpriteFile& file, const std::string& path, std::int32_t signature, TSprLayout layout,
            TSprLayout readAs) {
  return file.save(path, signature, layout, savedAlphaFor(readAs.alpha));
}

}  // namespace tess::cli
