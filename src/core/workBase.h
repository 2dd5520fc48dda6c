#pragma once

#include <string>

#include "core/versionCatalog.h"
#include "sprite/TSprIdentity.h"

namespace tess {

// The file the work in the window started from: its path (empty for a new file never saved), the
// version it was opened or saved as, and what it was on disk then.
struct TWorkBase {
  std::string path;
  TVersionInfo version;
  TSprIdentity identity;
};

// The base of work on the file at `path` (empty: a new file) as `version`, read from disk now.
[[nodiscard]] inline TWorkBase workBaseFor(const std::string& path, const TVersionInfo& version) {
  TWorkBase base{path, version, {}};
  if (!path.empty()) base.identity = sprIdentity(path, version.sprite32);
  return base;
}

}  // namespace tess
