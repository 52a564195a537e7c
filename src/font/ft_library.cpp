#include "font/ft_library.h"

#include <freetype/freetype.h>
#include <freetype/ftmodapi.h>

#include "geometry/gxe.h"
#include "runtime/memory.h"

namespace veltrip {
namespace {

// A damaged font can ask for any amount.
constexpr long kMaxRequest = 256 << 20;

// FreeType takes it as writable, but only reads it.
constinit FT_MemoryRec_ runtime_memory = {
    nullptr,
    [](FT_Memory, long size) noexcept { return size <= kMaxRequest ? TryAllocate(size) : nullptr; },
    [](FT_Memory, void* block) noexcept { rt_free(block); },
    [](FT_Memory, long /*old_size*/, long size, void* block) noexcept {
      return size <= kMaxRequest ? TryReallocate(block, size) : nullptr;
    }};

}  // namespace

FtLibrary::FtLibrary() {
  if (FT_New_Library(&runtime_memory, &library_) != 0) ERR_Raise(GXE::freetypeerror);
  FT_Add_Default_Modules(library_);
}

FtLibrary::~FtLibrary() { FT_Done_Library(library_); }

}  // namespace veltrip
