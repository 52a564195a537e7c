/* Veltrip turns PDF and PostScript pages into pixels. A host opens a document, describes a raster
 * target, and has pages drawn into it whole, band by band or one rectangle at a time.
 *
 * A document, with its targets and scanner, is used by one thread at a time; different documents
 * may be used on different threads. Pages count from 0. Paths are UTF-8, or UTF-16 behind a
 * byte-order mark. Every function accepts null for any pointer, and then fails. */
#ifndef VELTRIP_VELTRIP_H
#define VELTRIP_VELTRIP_H

#include "veltrip/color.h"
#include "veltrip/image.h"
#include "veltrip/runtime.h"
#include "veltrip/stream.h"

VELTRIP_BEGIN_C

typedef struct RipDocument RipDocument;
typedef struct RipTarget RipTarget;
typedef struct RipScanner RipScanner;

/* Result codes. The numbers 1, 2 and 8 each have two meanings. */
enum {
  VELTRIP_START_FAILED = -2, /* the interpreter did not start, and did not say why */
  VELTRIP_NO_MORE_PAGES = -1,
  VELTRIP_OK = 0,
  VELTRIP_NOTHING_TO_DRAW = 1, /* the band or rectangle is not on the page */
  VELTRIP_FAILED = 2,          /* a null or unusable argument, or a file not written */
  VELTRIP_NO_DRIVER = 8,       /* the renderer cannot draw into this target */
  VELTRIP_UNSUPPORTED_FORMAT = 15,
  VELTRIP_NO_STREAM = 16,

  /* What ended the drawing of a page. */
  VELTRIP_ERROR_GENERIC = 1,
  VELTRIP_ERROR_UNDEFINED_RESULT = 2,
  VELTRIP_ERROR_OUT_OF_MEMORY = 3,
  VELTRIP_ERROR_DISK_FULL = 4,
  VELTRIP_ERROR_ABORTED = 5,
  VELTRIP_ERROR_FILE_NOT_FOUND = 6,
  VELTRIP_ERROR_FILE_EXISTS = 7,
  VELTRIP_ERROR_ACCESS_DENIED = 8,
  VELTRIP_ERROR_PASSWORD_REQUIRED = 9,
  VELTRIP_ERROR_IO = 10,
  VELTRIP_ERROR_DATA = 11, /* most errors of a document */
  VELTRIP_ERROR_STARTUP = 12,
  VELTRIP_ERROR_VERSION = 13,
  VELTRIP_ERROR_UNIMPLEMENTED = 14
};

/* ---- Documents ---- */

/* Each tries the source as PDF, then as PostScript. `search_path` names the one directory in which
 * fonts and other files are looked for; null or empty selects the one that the variable PSI_PATH
 * names, or else the host program's own. The library's own resource directory is tried last.
 * A PostScript job may read its own file, the resource directory, the directory given here or
 * named by PSI_PATH, and what the setting PSIPermittedPaths lists, and nothing else. */

/* Null when the file cannot be opened or is empty. `extra_source`, when not null, is PostScript
 * text that is run before the file. An ICC profile embedded in a PostScript file becomes an input
 * profile of the calling thread's colour manager. */
VELTRIP_API RipDocument* VeltRIP_OpenFile(const char* path, const char* extra_source,
                                          const char* search_path);
/* The bytes are not copied: they must stay valid until the document is closed. */
VELTRIP_API RipDocument* VeltRIP_OpenBuffer(const void* data, int32_t length,
                                            const char* search_path);
/* Takes a reference of its own. To go back to an earlier page, or to draw in bands, the stream must
 * be seekable; otherwise those calls answer VELTRIP_ERROR_IO. */
VELTRIP_API RipDocument* VeltRIP_OpenFFs(FFsObject* stream, const char* search_path);
VELTRIP_API void VeltRIP_CloseFile(RipDocument* document);

VELTRIP_API int32_t VeltRIP_IsPDF(RipDocument* document);
/* 0 when it is not known: draw pages until VELTRIP_NO_MORE_PAGES. */
VELTRIP_API int32_t VeltRIP_GetNPages(RipDocument* document);
/* Stores x0, y0, x1, y1 in points and answers 1. The corner (x0, y0) is drawn at the lower left of
 * the page. A PostScript print job that names its paper in its media comments answers that sheet,
 * at the origin, whatever its box comments say; an EPS file, and a job that names no paper, answer
 * their box. PostScript with neither answers 0, with 0 0 612 792. */
VELTRIP_API int32_t VeltRIP_GetPageBBox(RipDocument* document, int32_t page, double box[4]);

/* Adds a layer (optional-content group) to those drawn; after the first call all others are
 * hidden. The empty name stands for content outside any layer. Null ends the selection, and the
 * document's own choice applies again. */
VELTRIP_API void VeltRIP_SelectLayer(RipDocument* document, const char* name);
VELTRIP_API void VeltRIP_SelectAllLayers(RipDocument* document);

/* ---- Targets ---- */

typedef struct BandRect {
  int32_t x0, y0, x1, y1;
} BandRect;

/* Bits of TargetSpec.Options. */
enum {
  VELTRIP_OPTION_DRAFT = 1,          /* no anti-aliasing */
  VELTRIP_OPTION_GLYPH_OUTLINES = 2, /* glyphs are filled as paths, not painted as masks */
  VELTRIP_OPTION_GLYPH_BITMAPS = 4   /* glyphs are painted as one-bit bitmaps */
};

/* Receives each run of text with its start and end in the target's pixels, y upward. `length`
 * counts bytes, or UTF-16 units when `two_byte` is not 0. */
typedef void (*RipTextCallback)(void* data, const void* text, int32_t length, int32_t two_byte,
                                double x0, double y0, double x1, double y1);
/* An answer other than 0 ends the page with VELTRIP_ERROR_ABORTED. */
typedef int32_t (*RipProgressCallback)(int32_t interval, void* data, RipDocument* document);

/* Start from all zeros and fill in what applies.
 *
 * Pixels are stored top row first, with alpha as the last component and the colour components
 * multiplied by it. 16-bit samples are in the machine's byte order. */
typedef struct TargetSpec {
  /* Width is the target's width and Height that of one band (or of the page). NComponents counts
   * alpha: 2 is gray, 4 RGB and 5 CMYK; any other needs a ColorSpace. BitsPerComponent is 8 or 16.
   */
  ImageInfo Info;
  uint16_t Rotation; /* anticlockwise: 0, 90, 180 or 270 */
  uint16_t XResolution;
  uint16_t YResolution;
  int32_t BandMode;  /* set by the band and rectangle functions, and left set: */
  int32_t ClipValid; /* clear both before drawing a whole page again */
  int32_t PageWidth; /* in pixels, after rotation; only bands and rectangles need the page's size */
  int32_t PageHeight;
  BandRect Band; /* where the page lies, y upward from the bottom edge of the target */
  BandRect Clip; /* in the same coordinates */
  int32_t Options;
  int32_t TagRGBA;     /* a file-backed buffer of four components is tagged "RGBA", not "CMYK" */
  int32_t Transparent; /* pages start fully transparent instead of white */
  int32_t Flattened;   /* with Transparent: what was drawn is flattened when the page is shown */
  int32_t SimulateOverprint;
  int32_t FileBacked;   /* the pixels live in a memory-mapped file */
  ObjectHeader* Buffer; /* the host's own ImageBuffer to draw into, or null */
  RipTextCallback TextCallback;
  void* TextCallbackData;
  RipProgressCallback ProgressCallback;
  void* ProgressData;
  int32_t ProgressInterval; /* drawing requests between two calls; 0 for no calls */
} TargetSpec;

/* Null when the target is impossible or the buffer cannot be made. `file_name` names the
 * file of a file-backed buffer, and is otherwise not used. */
VELTRIP_API RipTarget* VeltRIP_CreateTarget(RipDocument* document, const char* file_name,
                                            const TargetSpec* spec);
/* Each gives the target a new buffer and answers the target, or closes it and answers null. */
VELTRIP_API RipTarget* VeltRIP_ReSpecTarget(RipTarget* target, const char* file_name,
                                            const TargetSpec* spec);
VELTRIP_API RipTarget* VeltRIP_ReTarget(RipTarget* target, const char* file_name);
VELTRIP_API void VeltRIP_CloseTarget(RipTarget* target);

/* The target's own copy. Its rotation and its page, band and clip fields may be changed between
 * draws; any other change needs VeltRIP_ReSpecTarget. */
VELTRIP_API TargetSpec* VeltRIP_GetTargetSpec(RipTarget* target);
/* The ImageBuffer that holds the pixels; it belongs to the target. */
VELTRIP_API ObjectHeader* VeltRIP_GetTargetBuf(RipTarget* target);
/* With alpha. */
VELTRIP_API int32_t VeltRIP_GetTargetNComponents(RipTarget* target);
/* Every draw does this first. */
VELTRIP_API int32_t VeltRIP_EraseTarget(RipTarget* target);

/* ---- Drawing ---- */

/* PostScript has no direct way to a page: the program runs from its start whenever the page
 * wanted is not after the last one drawn, and so for every band and rectangle. */

/* `unused` is ignored. */
VELTRIP_API int32_t VeltRIP_SetNextPage(RipDocument* document, RipTarget* unused, int32_t page);
VELTRIP_API int32_t VeltRIP_SkipNextPage(RipDocument* document, RipTarget* target);
/* Moves on to the following page whatever the result. */
VELTRIP_API int32_t VeltRIP_DrawNextPage(RipDocument* document, RipTarget* target);

/* Bands go from the top of the page down, scaled horizontally to the target's width. After the
 * last one, VeltRIP_DrawNextBand moves on to the following page and answers
 * VELTRIP_NOTHING_TO_DRAW. */
VELTRIP_API int32_t VeltRIP_GetNBands(RipDocument* document, RipTarget* target);
VELTRIP_API int32_t VeltRIP_DrawFirstBand(RipDocument* document, RipTarget* target);
VELTRIP_API int32_t VeltRIP_DrawNextBand(RipDocument* document, RipTarget* target);
/* Draws the part of the page under a rectangle of exactly the target's size, given in pixels from
 * the page's top left corner; another size fails. One that starts below the page moves on to the
 * following page. */
VELTRIP_API int32_t VeltRIP_DrawRect(RipDocument* document, RipTarget* target,
                                     const BandRect* rect);

/* ---- Files ---- */

/* The colour model of a file. The writers without a kind keep the target's. */
enum { VELTRIP_GRAY = 1, VELTRIP_RGB = 3, VELTRIP_CMYK = 4 };

/* DIB takes an RGB target and kind. PPM takes RGB, or gray for a PGM file. TIFF keeps the target's
 * model whatever the kind; with `alpha` the two must agree. CMYK in JPEG is stored inverted. A file
 * that is not written whole is removed. */
VELTRIP_API int32_t VeltRIP_WriteDIB(RipTarget* target, const char* path, int32_t kind);
VELTRIP_API int32_t VeltRIP_WriteJPG(RipTarget* target, const char* path);
VELTRIP_API int32_t VeltRIP_WriteJPGas(RipTarget* target, const char* path, int32_t kind);
VELTRIP_API int32_t VeltRIP_WritePPM(RipTarget* target, const char* path);
VELTRIP_API int32_t VeltRIP_WriteTIFF(RipTarget* target, int32_t alpha, const char* path);
VELTRIP_API int32_t VeltRIP_WriteTIFFas(RipTarget* target, int32_t alpha, const char* path,
                                        int32_t kind);

/* The same into a stream. Whatever the result, they take over the caller's reference to it. */
VELTRIP_API int32_t VeltRIP_FFsWriteDIB(RipTarget* target, FFsObject* stream, int32_t kind);
VELTRIP_API int32_t VeltRIP_FFsWriteJPG(RipTarget* target, FFsObject* stream);
VELTRIP_API int32_t VeltRIP_FFsWriteJPGas(RipTarget* target, FFsObject* stream, int32_t kind);
VELTRIP_API int32_t VeltRIP_FFsWritePPM(RipTarget* target, FFsObject* stream);
VELTRIP_API int32_t VeltRIP_FFsWriteTIFF(RipTarget* target, int32_t alpha, FFsObject* stream);
VELTRIP_API int32_t VeltRIP_FFsWriteTIFFas(RipTarget* target, int32_t alpha, FFsObject* stream,
                                           int32_t kind);

/* ---- Colorants ---- */

/* A scanner runs pages without drawing them and records the separations and spot colours that they
 * use. It replaces the colorant database of the calling thread's colour manager, and leaves it
 * without one. A document has at most one scanner, and cannot be drawn while it has. */
VELTRIP_API RipScanner* VeltRIP_CreateScanner(RipDocument* document);
/* Forgets what has been recorded. */
VELTRIP_API int32_t VeltRIP_ResetScanner(RipScanner* scanner);
VELTRIP_API int32_t VeltRIP_ScanNextPage(RipDocument* document);
/* A ColorantDBCapture, which the caller releases with GCO_Discard. */
VELTRIP_API ObjectHeader* VeltRIP_GetScannerColorants(RipScanner* scanner);
VELTRIP_API void VeltRIP_CloseScanner(RipScanner* scanner);

VELTRIP_END_C

#endif
