/* Fonts for hosts and plug-ins: the records in which the class Fnt hands out glyphs, and the call
 * that adds the system's fonts to the catalogue. */
#ifndef VELTRIP_FONT_H
#define VELTRIP_FONT_H

#include "veltrip/base.h"

VELTRIP_BEGIN_C

/* From a font's GetGlyphOutline; release it with FreeGlyphOutline. Points are pairs of 26.6 pixels
 * from the glyph origin, with y upward. Each contour ends with a copy of its start point. */
typedef struct GlyphOutlineRecord {
  int32_t contourCount;
  const int32_t* contourSizes;
  const int32_t* points;
  const int32_t* tags; /* 1 for the three points of a curve, else 0; NULL without curves */
  int32_t evenOdd;
} GlyphOutlineRecord;

/* From a font's bitmap operations. It lasts until the thread asks for another. */
typedef struct GlyphBitmapRecord {
  int32_t width;
  int32_t rows;
  int32_t depth; /* 1 or 8 bits for a pixel */
  int32_t pitch;
  int32_t left;
  int32_t top;
  int32_t advanceX; /* 26.6 */
  int32_t advanceY;
  const uint8_t* pixels; /* rows from top to bottom */
} GlyphBitmapRecord;

/* Adds the installed fonts whose names the catalogue does not know yet, and answers how many fonts
 * are installed. The library does this by itself when it first misses a name. */
VELTRIP_API int32_t FntFiles_FromRegistry(void);

VELTRIP_END_C

#endif
