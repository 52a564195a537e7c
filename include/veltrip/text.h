/* Bounded strings, UTF conversion, locale-free numbers and file names.
 *
 * Sizes are in bytes unless they are called units. White space is every byte up to 32. "Marked"
 * text is UTF-16 that starts with a byte-order mark; every path may be given in that form. A NULL
 * argument or a destination that is already overrun is a failure (see ERR_SetFailureHandler). */
#ifndef VELTRIP_TEXT_H
#define VELTRIP_TEXT_H

#include <stdarg.h>
#include <stdio.h>
#include <uchar.h>

#include "veltrip/base.h"

VELTRIP_BEGIN_C

/* Formatting. Both answer the length of the whole text, however much of it fits. Unlike printf,
 * %e and %g print fixed point, 'l' reads 32 bits and 'll' 64. */
VELTRIP_API int64_t rt_snprintf(char* buffer, size_t size, const char* format, ...);
VELTRIP_API int64_t rt_vsnprintf(char* buffer, size_t size, const char* format, va_list arguments);

/* Bounded copies: they cut the text to fit and always terminate it. */
VELTRIP_API void rt_strcatz(char* destination, size_t size, const char* source);
VELTRIP_API void rt_strcpyz(char* destination, size_t size, const char* source);
VELTRIP_API void rt_strncatz(char* destination, size_t size, const char* source, size_t count);
VELTRIP_API void rt_strncpyz(char* destination, size_t size, const char* source, size_t count);
/* Prepends only when everything fits; answers the combined length. */
VELTRIP_API size_t rt_strprependz(char* destination, size_t size, const char* source);
VELTRIP_API size_t rt_strnlen(const char* text, size_t max);
VELTRIP_API size_t rt_strlenchecked(const char* text, size_t max);
/* A copy that ends in a zero 16-bit unit. Free it with the service RT_API_MEM_FREE. */
VELTRIP_API char* rt_strdup(const char* text);

/* Byte-order marks: 1 is big-endian, -1 little-endian, 0 no mark. */
VELTRIP_API int32_t rt_hasBOM(const void* text);
VELTRIP_API void* rt_makeBOM(void* out);
VELTRIP_API const void* rt_skipBOM(const void* text);
VELTRIP_API int32_t rt_nativeIsLSB(void);
/* Swap marked text in place where needed, and answer the mark it had. */
VELTRIP_API int32_t rt_BOMtoNative(void* text, size_t size);
VELTRIP_API int32_t rt_BOMtoBE(void* text, size_t size);

/* Wide strings. */
VELTRIP_API void rt_str2wstr(char16_t* destination, size_t size, const char* source);
VELTRIP_API void rt_str2wstrBOM(char16_t* destination, size_t size, const char* source);
VELTRIP_API size_t rt_wstrlen(const char16_t* text);
VELTRIP_API size_t rt_wstrnlen(const char16_t* text, size_t max_units);
VELTRIP_API size_t rt_wstrlenchecked(const char16_t* text, size_t max_units);
VELTRIP_API void rt_wstrcatz(char16_t* destination, size_t units, const char16_t* source);
VELTRIP_API void rt_wstrcpyz(char16_t* destination, size_t units, const char16_t* source);
VELTRIP_API const char16_t* rt_wstrchr(const char16_t* text, char16_t unit);
VELTRIP_API const char16_t* rt_wstrrchr(const char16_t* text, char16_t unit);
VELTRIP_API int32_t rt_wstrcmp(const char16_t* a, const char16_t* b);
VELTRIP_API int32_t rt_wstricmp(const char16_t* a, const char16_t* b);

/* Text that is either narrow or marked. */
VELTRIP_API void rt_ustrcpyz(char* destination, size_t size, const char* source);
VELTRIP_API char* rt_ustrdup(const char* text);
VELTRIP_API int32_t rt_ustricmp(const char* a, const char* b);

/* UTF-8 and UTF-16. A length of 0 or a NULL result means that there is no such form. The encoders
 * leave room for a terminator before `limit` and answer the position after what they wrote. */
VELTRIP_API int32_t rt_utf8SeqLen(const char* text); /* -1 for a continuation byte */
VELTRIP_API const char* rt_utf8Next(const char* text, uint32_t* code_point);
VELTRIP_API uint32_t rt_utf8Decode(const char* text);
VELTRIP_API int32_t rt_utf8CodeLen(uint32_t code_point);
VELTRIP_API char* rt_utf8Encode(char* out, const char* limit, uint32_t code_point);
VELTRIP_API int32_t rt_utf16Kind(char16_t unit); /* 1 whole, 2 high half, -1 low half */
VELTRIP_API uint32_t rt_utf16Decode(const char16_t* units);
VELTRIP_API int32_t rt_utf16Units(uint32_t code_point);
VELTRIP_API char16_t* rt_utf16Encode(char16_t* out, const char16_t* limit, uint32_t code_point);
/* The conversions stop at the first malformed character; they answer -1 when `out` is too small. */
VELTRIP_API size_t rt_utf8to16Len(const char* text, size_t size);
VELTRIP_API int32_t rt_utf8to16(const char* text, size_t size, char16_t* out, size_t out_size);
VELTRIP_API size_t rt_utf16to8Len(const void* marked, size_t size); /* terminator included */
VELTRIP_API int32_t rt_utf16to8(void* marked, size_t size, char* out, size_t out_size);

/* Scanning, and editing in place. The deleting functions answer how many bytes they removed. */
VELTRIP_API char* rt_firstnonwhite(const char* text);
VELTRIP_API char* rt_firstwhite(const char* text);
VELTRIP_API char* rt_lastnonwhite(const char* text);
VELTRIP_API char* rt_strip(char* text);
VELTRIP_API size_t rt_whitewash(char* text);
VELTRIP_API size_t rt_dropchr(char* text, char byte);
VELTRIP_API size_t rt_dropset(char* text, const char* set);
VELTRIP_API void rt_replchr(char* text, char from, char to);
VELTRIP_API size_t rt_countchar(const char* text, char byte);
VELTRIP_API char* rt_strlower(char* text);
VELTRIP_API char* rt_strupper(char* text);
VELTRIP_API int32_t rt_stricmp(const char* a, const char* b);
VELTRIP_API int32_t rt_strnicmp(const char* a, const char* b, size_t count);
/* Cuts the text at its first line end and answers the next line, or NULL. */
VELTRIP_API char* rt_nextline(char* text);
/* Splits at white space; the last of `max` tokens takes the rest. */
VELTRIP_API int32_t rt_tokenize(char* text, char** tokens, int32_t max);
VELTRIP_API char* rt_strtok_r(char* text, const char* delimiters, char** cursor);
VELTRIP_API const char* rt_memstr(const char* buffer, size_t size, const char* text);
VELTRIP_API const char* rt_memrstr(const char* buffer, size_t size, const char* text);

/* Tables of strings: an index or -1. The second wants the table sorted. */
VELTRIP_API int32_t rt_findkey(const char* key, const char* const* table, int32_t count);
VELTRIP_API int32_t rt_bfindkey(const char* key, const char* const* table, int32_t count);

/* Argument lists: each removes what it finds. */
VELTRIP_API void rt_droparg(int32_t* count, char** arguments, int32_t index);
VELTRIP_API int32_t rt_hasarg(const char* key, int32_t* count, char** arguments);
VELTRIP_API int32_t rt_hasargat(const char* key, int32_t* count, char** arguments, int32_t* index);
VELTRIP_API char* rt_hasargwith(const char* key, int32_t* count, char** arguments);

/* Numbers. The readers answer 1 on success; an integer out of range keeps its low bits. */
VELTRIP_API int32_t rt_str2int(const char* text, int32_t* value);
VELTRIP_API int32_t rt_str2long(const char* text, int32_t* value);
VELTRIP_API int32_t rt_str2llong(const char* text, int64_t* value);
VELTRIP_API int32_t rt_str2ul(const char* text, uint32_t* value);
VELTRIP_API int32_t rt_str2us(const char* text, uint16_t* value);
VELTRIP_API int32_t rt_hexstr2ul(const char* text, uint32_t* value);
VELTRIP_API int32_t rt_hexstr2us(const char* text, uint16_t* value);
VELTRIP_API int32_t rt_str2double(const char* text, double* value);
VELTRIP_API int64_t rt_int2str(int32_t value, char* buffer, size_t size);
VELTRIP_API int64_t rt_long2str(int32_t value, char* buffer, size_t size);
VELTRIP_API int64_t rt_int2hex(int32_t value, char* buffer, size_t size);
VELTRIP_API int64_t rt_int2oct(int32_t value, char* buffer, size_t size);
/* Fixed point, rounded to `decimals` places, without trailing zeros. */
VELTRIP_API int64_t rt_double2str(double value, int32_t decimals, char* buffer, size_t size);

/* Files and the process. rt_remove, rt_rename and rt_getenv_r answer 0 on success. */
VELTRIP_API int32_t rt_exists(const char* path);
VELTRIP_API FILE* rt_fopen(const char* path, const char* mode);
VELTRIP_API FILE* rt_wfopen(const char16_t* path, const char16_t* mode);
VELTRIP_API int32_t rt_remove(const char* path);
VELTRIP_API int32_t rt_rename(const char* from, const char* to);
/* Creates an empty temporary file. These three store "" when the path does not fit. */
VELTRIP_API char* rt_tmpnam(char* buffer, size_t size);
VELTRIP_API char* rt_hostPath(char* buffer, size_t size);
VELTRIP_API char* rt_appDir(char* buffer, size_t size);
VELTRIP_API int32_t rt_getenv_r(const char* name, char* buffer, size_t size);
VELTRIP_API void rt_qsort_r(void* base, size_t count, size_t width, void* context,
                            int32_t (*compare)(void* context, const void* a, const void* b));

VELTRIP_END_C

#endif
