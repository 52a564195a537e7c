/* Byte streams. A host can read and write the library's streams through their tables, and can
 * subclass "FFs" (the parent of the class "FFsBuf") to hand the library bytes of its own.
 *
 * A path is UTF-8, or UTF-16 that starts with a byte-order mark. */
#ifndef VELTRIP_STREAM_H
#define VELTRIP_STREAM_H

#include "veltrip/object.h"

VELTRIP_BEGIN_C

VELTRIP_ENUM(StreamMode){
    FFS_READ = 0x01, FFS_WRITE = 0x02, FFS_APPEND = 0x04,
    FFS_CREATE = 0x08, /* create or truncate */
    FFS_RANDOM = 0x10  /* Seek, Tell and Length work */
};

VELTRIP_ENUM(SeekOrigin){FFS_BEGIN, FFS_CURRENT, FFS_END};

/* The start of every stream. */
typedef struct FFsObject {
  ObjectHeader header;
  StreamMode Mode;
  uint32_t Closed;
  uint8_t* Buffer;
  uint64_t BufferSize;
  uint32_t OwnsBuffer;
  const uint8_t* ReadPtr; /* NULL once the end of the data has been met */
  const uint8_t* ReadLimit;
  uint8_t* WritePtr;
  uint8_t* WriteLimit;
} FFsObject;

/* Class operation of "FFs": FFsObject* (class, uint8_t* buffer or NULL, size_t size or 0).
 * The caller sets Mode. */
enum { FFS_NEW = GCO_CLASS_SLOTS, FFS_CLASS_SLOTS };

/* Instance operations of every stream; each takes the stream first. */
enum {
  FFS_BASE = GCO_INSTANCE_SLOTS, /* FFsObject* (): the bottom of a chain of filters */
  FFS_SET_BASE,                  /* FFsObject* (FFsObject*): swaps it, references included */
  FFS_SOURCE,                    /* FFsObject* (): the stream directly below, or NULL */
  FFS_READ_BYTES,                /* size_t (void* destination, size_t count) */
  FFS_WRITE_BYTES,               /* size_t (const void* source, size_t count) */
  FFS_CLOSE,                     /* void () */
  FFS_IS_OPEN,                   /* int32_t () */
  FFS_READ_UNTIL,   /* size_t (void*, size_t, const uint8_t* stops, int32_t count, int32_t* stop) */
  FFS_PUT_STRING,   /* size_t (const char*) */
  FFS_COPY_TO,      /* int64_t (FFsObject* destination) */
  FFS_FLUSH,        /* void () */
  FFS_RESET,        /* void () */
  FFS_SEEK,         /* int32_t (int64_t offset, SeekOrigin origin): nonzero on success */
  FFS_TELL,         /* int64_t (), -1 when unknown */
  FFS_LENGTH,       /* int64_t (), -1 when unknown */
  FFS_FILL,         /* int32_t (): sets ReadPtr..ReadLimit to new bytes, or ReadPtr to NULL */
  FFS_FLUSH_BUFFER, /* int32_t (): passes Buffer..WritePtr on and resets WritePtr */
  FFS_INSTANCE_SLOTS
};

/* Told how much of a file has been read. An answer other than 0 aborts the work. */
typedef int32_t (*FFS_ProgressProc)(int32_t percent, void* user_data);

/* A stream on a file, or NULL. Reading also tries the search path. Release with GCO_Discard. */
VELTRIP_API FFsObject* FFS_Open(const char* path);
VELTRIP_API FFsObject* FFS_Create(const char* path);

/* Stores at most size - 1 bytes of the next line and answers its full length; -1 at the end. */
VELTRIP_API int64_t FFS_ReadLine(FFsObject* stream, char* buffer, size_t size);
/* Writes text formatted by rt_snprintf and answers its length; -1 on an error. */
VELTRIP_API int64_t FFS_printf(FFsObject* stream, const char* format, ...);

/* The calling thread's search path. The first two answer its list, which stays the library's. */
/* Resets it to the directory that an environment variable names, else to the host's own. */
VELTRIP_API ObjectHeader* FFS_DefaultSearchPath(const char* variable);
/* Adds a directory, to be tried before the earlier ones. */
VELTRIP_API ObjectHeader* FFS_AppendSearchPath(const char* directory);
/* Stores the path of an existing file and answers 1, or stores `name` and answers 0. */
VELTRIP_API int32_t FFS_ApplySearchPath(char* out, size_t size, const char* name);

/* Makes the calling thread open files with the class "FFsWin32"; answers the class set before. */
VELTRIP_API ClassRecord* FFsWin32_Install(void);

VELTRIP_END_C

#endif
