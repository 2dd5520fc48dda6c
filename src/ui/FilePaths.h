#pragma once

#include <QString>
#include <string>

namespace tess {

// A file name from Qt as the layers below take every path: UTF-8, which the platform code turns
// into the system's own names (the local code page of Windows cannot spell them all).
inline std::string programPath(const QString& path) { return path.toStdString(); }

// A path from the layers below as Qt takes it.
inline QString qtPath(const std::string& path) { return QString::fromStdString(path); }

}  // namespace tess
