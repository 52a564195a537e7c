/* The description of a raster: its size, the layout of its samples, its colour space and its mask.
 * Every image of the library carries one, and a render target's specification starts with one. */
#ifndef VELTRIP_IMAGE_H
#define VELTRIP_IMAGE_H

#include "veltrip/object.h"

/* Values of ImageInfo.MaskType. */
enum {
  kNoMask = 0,
  kStencilMask = 1,     /* the image is one bit deep; a 0 marks where the fill colour is painted */
  kSoftStencilMask = 2, /* the image is the coverage with which the fill colour is painted */
  kColorKeyMask = 3,    /* pixels within the ranges of ColorKey are not painted */
  kExplicitMask = 4,    /* pixels whose sample in Mask is 1 are not painted */
  kLockStepMask = 5,    /* the same, but Mask's rows come out of the image's own data */
  kSoftMask = 6         /* Mask holds opacities */
};

enum { kImageMaxComponents = 32 };

/* Start from all zeros and fill in what applies. */
typedef struct ImageInfo {
  int32_t Width;
  int32_t Height;
  int32_t NComponents;      /* samples in a pixel, alpha included */
  int32_t BitsPerComponent; /* 1, 2, 4, 8, 12 or 16; the most significant bit comes first */
  int32_t BytesPerRow;      /* from one row to the next in memory or in a stream */
  /* Positive: rows are padded to a multiple of this. 0: rows are not padded. Negative: BytesPerRow
   * is taken as given, unless it is 0. */
  int32_t RowAlign;
  /* 1: the first row lies along the first edge of the quadrilateral that the image is drawn in, and
   * quarter turns go the other way. */
  int32_t Flipped;
  ObjectHeader* ColorSpace; /* a Clr, or null */
  int32_t NDecode;          /* pairs in Decode; 0 for none */
  double Decode[2 * kImageMaxComponents];
  int32_t MaskType;
  ObjectHeader* Mask;                        /* an Image, or null */
  int32_t ColorKey[2 * kImageMaxComponents]; /* least and greatest raw sample of each component */
  int32_t ObjectId;                          /* the PDF object the image came from, or 0 */
} ImageInfo;

/* Class operations of "ImageBuffer"; each takes the class record first. */
enum {
  IMAGE_NEW = 6, /* ObjectHeader* (ImageInfo*), with rows of its own */
  IMAGE_OVER = 9 /* ObjectHeader* (ImageInfo*, uint8_t* rows, size_t size), over the caller's */
};

/* Its instance operations; each takes the buffer first. */
enum {
  IMAGE_GET_INFO = 4,  /* const ImageInfo* () */
  IMAGE_DATA = 8,      /* uint8_t* (): the top row */
  IMAGE_ROW = 9,       /* uint8_t* (int32_t row) */
  IMAGE_DATA_SIZE = 10 /* size_t () */
};

#endif
