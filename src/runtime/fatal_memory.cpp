#include "runtime/fatal_memory.h"

#include <cstring>

#include "runtime/error.h"
#include "runtime/memory.h"

namespace veltrip::fatal {
namespace {

size_t Product(size_t count, size_t size, const char* overflow, SourceLocation where) {
  if (IsNegative(count) || IsNegative(size)) rt_Failure_Exit("size < 0", where);
  size_t product = 0;
  if (__builtin_mul_overflow(count, size, &product)) rt_Failure_Exit(overflow, where);
  return product;
}

}  // namespace

void* rt_alloc(size_t size, const char* file, int32_t line) {
  if (IsNegative(size)) rt_Failure_Exit("size < 0", {file, line});
  if (size == 0) rt_Warning_Message("rt_alloc(0)", {file, line});
  void* block = TryAllocate(size);
  if (!block && size > 0) rt_Failure_Exit("rt_alloc: Out Of Memory", {file, line});
  return block;
}

void* rt_calloc(size_t size, const char* file, int32_t line) {
  void* block = rt_alloc(size, file, line);
  return block ? std::memset(block, 0, size) : nullptr;
}

void* rt_realloc(void* block, size_t size, const char* file, int32_t line) {
  if (!block) rt_Failure_Exit("rt_realloc(NULL)", {file, line});
  if (IsNegative(size)) rt_Failure_Exit("size < 0", {file, line});
  if (size == 0) rt_Warning_Message("rt_realloc(0)", {file, line});
  void* resized = TryReallocate(block, size);
  if (!resized && size > 0) rt_Failure_Exit("rt_realloc: Out Of Memory", {file, line});
  return resized;
}

void* rt_memdup(const void* p, size_t size, const char* file, int32_t line) {
  RT_ASSERT(p);
  void* block = rt_alloc(size, file, line);
  return block ? std::memcpy(block, p, size) : nullptr;
}

void* rt_allocX(size_t count, size_t size, const char* file, int32_t line) {
  return rt_alloc(Product(count, size, "rt_allocX: count overflow", {file, line}), file, line);
}

void* rt_clallocX(size_t count, size_t size, const char* file, int32_t line) {
  return rt_calloc(Product(count, size, "rt_clallocX: count overflow", {file, line}), file, line);
}

void* rt_reallocX(void* block, size_t count, size_t size, const char* file, int32_t line) {
  const size_t bytes = Product(count, size, "rt_clallocX: count overflow", {file, line});
  return rt_realloc(block, bytes, file, line);
}

void* rt_memdupX(const void* p, size_t count, size_t size, const char* file, int32_t line) {
  return rt_memdup(p, Product(count, size, "rt_allocX: count overflow", {file, line}), file, line);
}

}  // namespace veltrip::fatal

using namespace veltrip;

void rt_copyX_(const void* source, void* destination, size_t count, size_t size, const char* file,
               int32_t line) {
  if (fatal::IsNegative(count) || fatal::IsNegative(size))
    rt_Failure_Exit("SIZE_TOO_BIG", {file, line});
  if (count == 0 || size == 0) rt_Failure_Exit("rt_copyX: parms <= 0", {file, line});
  std::memmove(destination, source,
               fatal::Product(count, size, "rt_copyX: overflow", {file, line}));
}

int32_t safe_mul32(int32_t a, int32_t b, int32_t* product) {
  int32_t result = 0;
  if (__builtin_mul_overflow(a, b, &result)) return 0;
  *product = result;
  return 1;
}

int32_t checked_mul32(int32_t a, int32_t b) {
  int32_t product = 0;
  if (!safe_mul32(a, b, &product)) rt_Failure_Exit("mul32 overflow");
  return product;
}
