#pragma once

// The steps of the POSIX file replacement that tests stand in for.

#include <functional>
#include <string>

#include "platform/platform.h"

namespace tess::platform::posix {

// Gives an unnamed file, open as `fd`, the name `path`: 0, or -1 with errno set (EEXIST when the
// name is taken), as linkat() reports.
using LinkUnnamed = int (*)(int fd, const std::string& path) noexcept;
int linkUnnamed(int fd, const std::string& path) noexcept;

// replaceFile with the step that names an unnamed file given by the caller, so that a file
// system where that step fails can be stood in for.
void replaceFile(const std::string& path, const std::function<void(ReplacementWriter&)>& produce,
                 bool durable, bool sweep, LinkUnnamed link);

}  // namespace tess::platform::posix
