/*
 * Maps large byte blocks straight from the system, asking for huge pages, and unmaps them again; a
 * failed mapping throws std::bad_alloc.
 */
#include "sprite/TByteBuffer.h"

#include "platform/platform.h"

namespace tess {

void* allocateLargeBlock(std::size_t bytes) {
  void* const block = platform::mapMemory(bytes, /*hugePages=*/true);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void freeLargeBlock(void* block, std::size_t bytes) noexcept {
  platform::unmapMemory(block, bytes);
}

}  // namespace tess
