// The allocator as hosts and plug-ins get it. C code cannot catch an error, so a bad size or an
// exhausted heap is a failure, reported at the caller's own file and line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrip::fatal {

// A size of 0 warns and gives null.
void* rt_alloc(size_t size, const char* file, int32_t line);
void* rt_calloc(size_t size, const char* file, int32_t line);
void* rt_realloc(void* block, size_t size, const char* file, int32_t line);
void* rt_memdup(const void* p, size_t size, const char* file, int32_t line);

// The same for `count` elements.
void* rt_allocX(size_t count, size_t size, const char* file, int32_t line);
void* rt_clallocX(size_t count, size_t size, const char* file, int32_t line);
void* rt_reallocX(void* block, size_t count, size_t size, const char* file, int32_t line);
void* rt_memdupX(const void* p, size_t count, size_t size, const char* file, int32_t line);

// Whether a size was a negative number before it was converted.
constexpr bool IsNegative(size_t size) { return static_cast<ptrdiff_t>(size) < 0; }

}  // namespace veltrip::fatal
