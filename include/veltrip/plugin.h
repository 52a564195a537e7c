/* Plug-ins: modules that define classes and use the library's runtime through one table.
 * A plug-in exports GCO_Register and GCO_Unregister, and is compiled with -fexceptions. */
#ifndef VELTRIP_PLUGIN_H
#define VELTRIP_PLUGIN_H

#include "veltrip/object.h"

VELTRIP_BEGIN_C

/* The class operations of "rt_API". They take no class argument; `at` stands for the two
 * arguments (const char* file, int32_t line). The parent of "rt_API" is "Generic". */
enum {
  RT_API_FIND_CLASS = GCO_CLASS_SLOTS, /* GCO_FindClass */
  RT_API_INIT_CLASS,                   /* GCO_ClassInit */
  RT_API_FOR_EACH_CLASS,               /* GCO_ForEachClass */
  RT_API_FAILURE_EXIT,                 /* void (const char* message, at) */
  RT_API_WARNING_MESSAGE,              /* void (const char* message, at) */
  RT_API_THROW_EXCEPTION,              /* void (const char* code, const char* message, at) */
  RT_API_MEM_ALLOC,                    /* void* (size_t size, at) */
  RT_API_MEM_CALLOC,                   /* void* (size_t size, at) */
  RT_API_MEM_REALLOC,                  /* void* (void* block, size_t size, at) */
  RT_API_MEM_ALLOC_X,                  /* void* (size_t count, size_t size, at) */
  RT_API_MEM_CALLOC_X,                 /* void* (size_t count, size_t size, at) */
  RT_API_MEM_REALLOC_X,                /* void* (void* block, size_t count, size_t size, at) */
  RT_API_MEM_DUP,                      /* void* (const void* block, size_t size, at) */
  RT_API_MEM_DUP_X,                    /* void* (const void* block, size_t count, size_t, at) */
  RT_API_MEM_FREE,                     /* void (void* block) */
  RT_API_STR_ICMP,                     /* rt_stricmp */
  RT_API_STR_CPY_Z,                    /* rt_strcpyz */
  RT_API_STR_CAT_Z,                    /* rt_strcatz */
  RT_API_STR_NCAT_Z,                   /* rt_strncatz */
  RT_API_STR_NCPY_Z,                   /* rt_strncpyz */
  RT_API_UTF8_SEQ_LEN,                 /* rt_utf8SeqLen */
  RT_API_UTF8_DECODE,                  /* rt_utf8Decode */
  RT_API_UTF8_CODE_LEN,                /* rt_utf8CodeLen */
  RT_API_UTF8_ENCODE,                  /* rt_utf8Encode */
  RT_API_PROFILE_ENTER,                /* int64_t (const char* section) */
  RT_API_PROFILE_EXIT,                 /* int64_t (const char* section or NULL) */
  RT_API_UNREGISTER_CLASS,             /* GCO_UnregisterClass */
  RT_API_GET_OBJECT_OPTION,            /* ObjectHeader* (object, const char* name), retained */
  RT_API_RESERVED,                     /* int32_t (): 0 */
  RT_API_SLOTS
};

/* "GCO_Register" registers the plug-in's classes and answers its argument, or NULL to refuse. */
typedef ClassRecord* (*GCO_RegisterProc)(ClassRecord* api);
/* "GCO_Unregister" unregisters them and answers 0, or answers otherwise while it is in use. */
typedef int32_t (*GCO_UnregisterProc)(void);

/* The service table; also a host's way to the allocator. */
VELTRIP_API ClassRecord* rt_API_Class(void);

/* Loads and registers a plug-in; NULL when it is missing, is no plug-in or refuses. */
VELTRIP_API void* GCO_LoadModule(const char* name);
/* Answers 1 when the plug-in agreed and was unloaded. */
VELTRIP_API int32_t GCO_UnloadModule(void* module);

VELTRIP_END_C

#endif
