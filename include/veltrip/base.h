/* What every public header of Veltrip needs. The headers are C, and usable from C++. */
#ifndef VELTRIP_BASE_H
#define VELTRIP_BASE_H

#include <stddef.h>
#include <stdint.h>

/* Marks a function that the library exports. */
#define VELTRIP_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define VELTRIP_BEGIN_C extern "C" {
#define VELTRIP_END_C }
#define VELTRIP_ENUM(name) enum name : int32_t
#else
#define VELTRIP_BEGIN_C
#define VELTRIP_END_C
/* Opens a 32-bit enumeration, which may also hold combinations of its values. */
#define VELTRIP_ENUM(name) \
  typedef int32_t name;    \
  enum
#endif

#endif
