/* Filters of a host's or a plug-in's own: subclasses of "FFsFilter", or of "FFswEOD", whose Flush
 * reads the rest of the data. A filter supplies FFS_FILL or FFS_FLUSH_BUFFER and finds the stream
 * below it through FFS_SOURCE. Its own fields start at its parent's fgInstanceSize. */
#ifndef VELTRIP_FILTER_H
#define VELTRIP_FILTER_H

#include "veltrip/stream.h"

/* Class operations; each takes the class record first. The filter retains the stream below. */
enum {
  FFS_FILTER_OPEN = FFS_NEW, /* FFsObject* (FFsObject* below, StreamMode mode) */
  FFS_FILTER_NEW,            /* the same, then (uint8_t* buffer or NULL, size_t size or 0) */
  FFS_FILTER_CLASS_SLOTS
};

#endif
