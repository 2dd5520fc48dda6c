/*
 * Helpers for scratch files in tests. TempDir makes a uniquely named folder under a base and
 * deletes it recursively when it goes, so everything a test writes there goes with it. entries
 * lists what the folder holds, sorted. readBytes and writeBytes move whole files as raw bytes,
 * throwing when a file cannot be opened or written.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tess::testing {

// A fresh folder under the system's temporary folder (or under `base`), removed with everything
// in it when the object goes away.
class TempDir {
 public:
  TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
  explicit TempDir(const std::filesystem::path& base) {
    // A name nobody has taken: create_directory says whether this call made the folder.
    std::random_device seed;
    std::mt19937_64 names(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = "tess-test-";
      // Eight characters from 36 give 36^8 names, so a name already taken only costs one more of
      // the 100 tries.
      for (int i = 0; i < 8; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[names() % 36];
      std::error_code error;
      if (std::filesystem::create_directory(base / name, error)) {
        FPath = base / name;
        return;
      }
      // create_directory returns false without an error when the name exists, so only a real
      // failure ends the tries early.
      if (error) throw std::runtime_error("cannot create a folder in " + base.string());
    }
    throw std::runtime_error("no free folder name in " + base.string());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(FPath, ignored);
  }

  const std::filesystem::path& path() const noexcept { return FPath; }
  std::string file(const std::string& name) const { return (FPath / name).string(); }
  std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

  // Names of everything in the folder, for checking that nothing was left behind.
  std::vector<std::string> entries() const { return entriesOf(FPath); }

  static std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // u8string gives the same bytes for non-ASCII names on every platform, copied one by one
      // into the std::string.
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    // Sorted so a test can compare with an expected list whatever order the folder yields.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path FPath;
};

inline std::vector<unsigned char> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tess::testing
