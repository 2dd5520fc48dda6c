#pragma once

// Conversions between the program's UTF-8 and the wide strings of the Windows API.

#include <windows.h>

#include <string>
#include <string_view>

namespace tess::platform::windows {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);
// The system's own text for an error code, without the trailing line break.
std::string systemMessage(DWORD error);

}  // namespace tess::platform::windows
