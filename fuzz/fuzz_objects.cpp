// Reads any bytes as an object file (Tibia.dat). The first byte chooses the layout tried first
// (one of allLayouts()); the rest is the file. A file that reads writes back byte for byte,
// each of its objects decodes and encodes to its own bytes, and "used by" accounts for every
// sprite reference; one that does not read says where and why, in every layout.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "objects/objectFile.h"
#include "objects/objectPicture.h"
#include "objects/spriteUsage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tess::objects;
  using tess::fuzz::require;
  if (size == 0) return 0;
  const TObjectLayout layout = allLayouts()[data[0] % kObjectLayoutCount];
  const std::vector<std::uint8_t> bytes(data + 1, data + size);

  TObjectFile file;
  TObjectReadError error;
  if (!readObjectBytes(bytes, layout, file, error)) {
    require(!error.reason.empty(), "a refused file says why");
    require(error.offset <= bytes.size(), "the offset of a failure lies within the file");
  } else {
    require(file.bytes() == bytes, "a file read writes back byte for byte");
    std::uint64_t references = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
      TObject object;
      std::string reason;
      require(file.decode(i, object, reason), "every object read decodes");
      std::vector<std::uint8_t> encoded;
      require(encodeObject(object, layout, encoded, reason), "every object decoded encodes");
      const auto own = file.bytesOf(i);
      require(std::equal(encoded.begin(), encoded.end(), own.begin(), own.end()),
              "an object encodes to the bytes it was read from");
      for (const TFrameGroup& group : object.groups) {
        references += group.block.sprites.size();
        tess::TBitmap32 picture;
        (void)composeBlock(
            group.block, {}, [](std::uint32_t) { return nullptr; }, picture);
      }
    }
    require(references == file.referenceCount(), "the references counted are those decoded");
    const TSpriteUsage usage(file, 64);
    std::uint64_t placed = usage.referencesBeyond().size() + usage.summary().transparent;
    for (std::uint32_t sprite = 1; sprite <= 64; ++sprite) {
      for (const std::uint32_t reference : usage.referencesTo(sprite)) {
        require(referenceAt(file, reference).sprite == sprite, "a reference names its sprite");
        ++placed;
      }
    }
    require(placed == file.referenceCount(), "used by accounts for every reference");
  }

  TObjectFile detected;
  TObjectDetection detection;
  if (readObjectBytesDetecting(bytes, {layout}, detected, detection)) {
    require(detected.bytes() == bytes, "a file detected writes back byte for byte");
  } else {
    require(!detection.error.reason.empty(), "a file no layout reads says why");
  }
  return 0;
}
