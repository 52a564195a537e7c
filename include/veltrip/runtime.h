/* Settings, the handlers that receive the library's messages, and checked arithmetic. */
#ifndef VELTRIP_RUNTIME_H
#define VELTRIP_RUNTIME_H

#include "veltrip/base.h"

VELTRIP_BEGIN_C

typedef void (*ERR_MessageHandler)(const char* message, const char* file, int32_t line);
typedef void (*ERR_LogHandler)(uint32_t mask, const char* text);

enum { ERR_LOG_GENERAL = 1, ERR_LOG_SETTINGS = 0x20000000, ERR_LOG_PROFILES = 0x40000000 };

/* Each answers the previous value. Without a handler, failures and warnings go to standard error.
 * A failure is a broken invariant: the process ends when its handler returns. */
VELTRIP_API ERR_MessageHandler ERR_SetFailureHandler(ERR_MessageHandler handler);
VELTRIP_API ERR_MessageHandler ERR_SetWarningHandler(ERR_MessageHandler handler);
VELTRIP_API ERR_LogHandler ERR_SetLogHandler(ERR_LogHandler handler);
VELTRIP_API uint32_t ERR_SetLogLevel(uint32_t mask);

/* A read looks at the calling thread's settings, then at the global ones. */
VELTRIP_API int32_t ini_GetBool(const char* name, int32_t fallback);
VELTRIP_API int32_t ini_GetInt(const char* name, int32_t fallback);
VELTRIP_API double ini_GetDouble(const char* name, double fallback);
/* NULL when not set. The text belongs to the library and lasts until the setting changes. */
VELTRIP_API const char* ini_GetString(const char* name);

/* These write the global settings until a file has been loaded, and the thread's own after that. */
VELTRIP_API void ini_SetBool(const char* name, int32_t value);
VELTRIP_API void ini_SetInt(const char* name, int32_t value);
VELTRIP_API void ini_SetDouble(const char* name, double value);
VELTRIP_API void ini_SetString(const char* name, const char* value);
/* Reads lines of "name = value"; a line that starts with '#' or ';' is a comment. */
VELTRIP_API void ini_LoadGlobals(const char* text);

/* Loads such lines from a file and answers whether it did: 0, with nothing loaded, for a file that
 * does not open or is not a settings file (not text, or text without a setting). */
VELTRIP_API int32_t ini_LoadGlobalFile(const char* path);
/* The same for the host's own path, with `suffix` in place of its extension. */
VELTRIP_API int32_t ini_LoadApplicationFile(const char* unused, const char* suffix);
VELTRIP_API void ini_UnloadGlobals(void);

/* Stores a * b and answers 1 when it fits. */
VELTRIP_API int32_t safe_mul32(int32_t a, int32_t b, int32_t* product);
/* a * b; a failure when it does not fit. */
VELTRIP_API int32_t checked_mul32(int32_t a, int32_t b);
/* Copies count * size bytes; a failure unless both are positive and their product fits. */
VELTRIP_API void rt_copyX_(const void* source, void* destination, size_t count, size_t size,
                           const char* file, int32_t line);

VELTRIP_END_C

#endif
