/* The records that plug-ins exchange with the zip classes ZipR, ZipAr and ZipW. */
#ifndef VELTRIP_ZIP_H
#define VELTRIP_ZIP_H

#include "veltrip/base.h"

/* A member of an archive that is being read. What it points to belongs to the reader. */
typedef struct ZipEntry {
  const char* name;
  uint16_t flags;
  uint16_t method; /* 0: stored; 8: deflated */
  uint32_t uncompressedSize;
  uint32_t compressedSize;
  const uint8_t* extra; /* the local header's extra field, or NULL */
  uint16_t extraLength;
  uint32_t headerOffset;
  int64_t dataOffset;
} ZipEntry;

enum { kZipNameSize = 512, kZipExtraSize = 2048 };

/* A member that is to be written. */
typedef struct ZipName {
  char name[kZipNameSize]; /* ends in a zero byte */
  uint8_t extra[kZipExtraSize];
  uint16_t extraLength;
} ZipName;

#endif
