/* veltrip-render: a small host that turns a page of a PDF or PostScript document into an image
 * file. It uses nothing but the public headers. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "veltrip/veltrip.h"

enum { kExitDone = 0, kExitFailed = 1, kExitUsage = 2 };
enum { kPointsPerInch = 72, kMaxPixels = 1 << 28, kMaxPath = 4096, kWriteBytes = 1 << 20 };

typedef enum { kFormatUnknown, kFormatPnm, kFormatTiff, kFormatJpeg, kFormatDib } Format;

typedef struct {
  int dpi;
  int page;      /* from 1 */
  int colors;    /* VELTRIP_GRAY, VELTRIP_RGB or VELTRIP_CMYK */
  int band_rows; /* 0 for the whole page at once */
  bool overprint;
  const char* settings;
  char permitted[kMaxPath]; /* places that a PostScript job may read, separated by ':' */
  const char* input;
  const char* output;
  Format format;
} Options;

static const char kUsage[] =
    "usage: veltrip-render [OPTION]... INPUT OUTPUT\n"
    "Renders a page of a PDF or PostScript document.\n"
    "\n"
    "  --dpi N                resolution (150)\n"
    "  --page N               the page, counted from 1 (1)\n"
    "  --color gray|rgb|cmyk  colour model (rgb; gray for .pgm)\n"
    "  --band ROWS            hold only so many rows at a time (.ppm and .pgm)\n"
    "  --overprint            show overprint: exactly in cmyk, simulated in gray and rgb\n"
    "  --settings FILE        read the library's settings from FILE\n"
    "  --permit PATH          let PostScript jobs read this directory or file, besides their own\n"
    "                         file and the library's resources; may be given again\n"
    "  --help                 show this text\n"
    "\n"
    "OUTPUT ends in .ppm, .pgm, .tif, .jpg or .bmp. With %d in it, every page is rendered and its\n"
    "number put there.\n";

/* ---- The command line ---- */

static void ExitWithUsageError(const char* problem, const char* subject) {
  fprintf(stderr, "veltrip-render: %s%s (try --help)\n", problem, subject);
  exit(kExitUsage);
}

static int ParseCount(const char* option, const char* text, long greatest) {
  char* end = NULL;
  const long value = strtol(text, &end, 10);
  if (*end || value < 1 || value > greatest) ExitWithUsageError("bad number after ", option);
  return (int)value;
}

static int ParseColors(const char* text) {
  if (strcmp(text, "gray") == 0) return VELTRIP_GRAY;
  if (strcmp(text, "rgb") == 0) return VELTRIP_RGB;
  if (strcmp(text, "cmyk") != 0) ExitWithUsageError("unknown colour model ", text);
  return VELTRIP_CMYK;
}

static bool HasExtension(const char* path, const char* extension) {
  const char* dot = strrchr(path, '.');
  return dot && strcasecmp(dot, extension) == 0;
}

static Format FormatOf(const char* path) {
  if (HasExtension(path, ".ppm") || HasExtension(path, ".pgm")) return kFormatPnm;
  if (HasExtension(path, ".tif") || HasExtension(path, ".tiff")) return kFormatTiff;
  if (HasExtension(path, ".jpg") || HasExtension(path, ".jpeg")) return kFormatJpeg;
  return HasExtension(path, ".bmp") ? kFormatDib : kFormatUnknown;
}

static void AddPermittedPath(Options* options, const char* path) {
  const size_t used = strlen(options->permitted);
  if (!*path || used + strlen(path) + 2 > sizeof options->permitted)
    ExitWithUsageError("unusable path after --permit: ", path);
  if (used) strcat(options->permitted, ":");
  strcat(options->permitted, path);
}

static void SetOption(Options* options, const char* name, const char* value) {
  if (strcmp(name, "--dpi") == 0) {
    options->dpi = ParseCount(name, value, UINT16_MAX);
  } else if (strcmp(name, "--page") == 0) {
    options->page = ParseCount(name, value, INT32_MAX);
  } else if (strcmp(name, "--band") == 0) {
    options->band_rows = ParseCount(name, value, kMaxPixels);
  } else if (strcmp(name, "--color") == 0) {
    options->colors = ParseColors(value);
  } else if (strcmp(name, "--settings") == 0) {
    options->settings = value;
  } else if (strcmp(name, "--permit") == 0) {
    AddPermittedPath(options, value);
  } else {
    ExitWithUsageError("unknown option ", name);
  }
}

static void ChooseFormat(Options* options) {
  const char* output = options->output;
  const Format format = options->format = FormatOf(output);
  if (!options->colors) options->colors = HasExtension(output, ".pgm") ? VELTRIP_GRAY : VELTRIP_RGB;
  if (format == kFormatUnknown) ExitWithUsageError("unknown kind of file: ", output);
  if (options->band_rows && format != kFormatPnm)
    ExitWithUsageError("--band cannot write ", output);
  if ((format == kFormatPnm && options->colors == VELTRIP_CMYK) ||
      (format == kFormatDib && options->colors != VELTRIP_RGB)) {
    ExitWithUsageError("that colour model cannot be written to ", output);
  }
}

static Options ParseOptions(int argc, char** argv) {
  Options options = {.dpi = 150, .page = 1};
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (strcmp(argument, "--help") == 0) {
      fputs(kUsage, stdout);
      exit(kExitDone);
    } else if (strcmp(argument, "--overprint") == 0) {
      options.overprint = true;
    } else if (strncmp(argument, "--", 2) == 0) {
      SetOption(&options, argument, ++i < argc ? argv[i] : "");
    } else if (options.output) {
      ExitWithUsageError("one file too many: ", argument);
    } else {
      *(options.input ? &options.output : &options.input) = argument;
    }
  }
  if (!options.output) ExitWithUsageError("an input and an output file are needed", "");
  ChooseFormat(&options);
  return options;
}

/* ---- Messages ---- */

/* What the library logged about the error that ended a PostScript job, or about a file that is
 * no document at all. */
static char logged_reason[256];

static void KeepReason(uint32_t mask, const char* text) {
  static const char kNotADocument[] = "Not a document: ";
  (void)mask;
  if (strncmp(text, kNotADocument, strlen(kNotADocument)) == 0) {
    text += strlen(kNotADocument);
  } else if (strncmp(text, "PostScript error", strlen("PostScript error")) != 0) {
    return;
  }
  const char* place = strstr(text, " @ ");
  const size_t length = place ? (size_t)(place - text) : strcspn(text, "\n");
  snprintf(logged_reason, sizeof logged_reason, "%.*s", (int)length, text);
}

static const char* DescribeResult(int result) {
  if (logged_reason[0]) return logged_reason;
  switch (result) {
    case VELTRIP_NO_MORE_PAGES:
      return "there is no such page";
    case VELTRIP_ERROR_OUT_OF_MEMORY:
      return "out of memory";
    case VELTRIP_ERROR_PASSWORD_REQUIRED:
      return "a password is required";
    case VELTRIP_ERROR_IO:
      return "the document cannot be read";
    case VELTRIP_ERROR_VERSION:
    case VELTRIP_ERROR_UNIMPLEMENTED:
      return "the document uses something that is not supported";
    default:
      return "the document is damaged";
  }
}

/* ---- Rendering ---- */

typedef struct {
  const Options* options;
  RipDocument* document;
  RipTarget* target;
  int page;            /* from 1 */
  char path[kMaxPath]; /* of this page's file */
  int result;          /* of the last draw */
  bool write_failed;
} Job;

static int32_t ToPixels(double points, int dpi) {
  const double pixels = points * dpi / kPointsPerInch + 0.5;
  return pixels >= kMaxPixels ? kMaxPixels : pixels >= 1 ? (int32_t)pixels : 1;
}

static TargetSpec DescribeTarget(const Job* job) {
  const Options* options = job->options;
  double box[4];
  VeltRIP_GetPageBBox(job->document, job->page - 1, box);

  TargetSpec spec = {0};
  spec.XResolution = spec.YResolution = (uint16_t)options->dpi;
  spec.PageWidth = ToPixels(box[2] - box[0], options->dpi);
  spec.PageHeight = ToPixels(box[3] - box[1], options->dpi);
  const bool banded = options->band_rows && options->band_rows < spec.PageHeight;
  spec.Info.Width = spec.PageWidth;
  spec.Info.Height = banded ? options->band_rows : spec.PageHeight;
  spec.Info.NComponents = options->colors + 1; /* with alpha */
  spec.Info.BitsPerComponent = 8;
  spec.SimulateOverprint = options->overprint;
  return spec;
}

/* A new target restarts a PostScript job, so the old one is kept while the pages fit it. */
static bool FitTarget(Job* job) {
  const TargetSpec spec = DescribeTarget(job);
  const TargetSpec* old = VeltRIP_GetTargetSpec(job->target);
  if (old && old->PageWidth == spec.PageWidth && old->PageHeight == spec.PageHeight) return true;
  VeltRIP_CloseTarget(job->target);
  job->target = VeltRIP_CreateTarget(job->document, NULL, &spec);
  if (!job->target) job->result = VELTRIP_ERROR_OUT_OF_MEMORY;
  return job->target != NULL;
}

static int WriteTarget(const Job* job) {
  switch (job->options->format) {
    case kFormatTiff:
      return VeltRIP_WriteTIFF(job->target, 0, job->path);
    case kFormatJpeg:
      return VeltRIP_WriteJPG(job->target, job->path);
    case kFormatDib:
      return VeltRIP_WriteDIB(job->target, job->path, VELTRIP_RGB);
    default:
      return VeltRIP_WritePPM(job->target, job->path);
  }
}

static void RenderWhole(Job* job) {
  job->result = VeltRIP_DrawNextPage(job->document, job->target);
  if (job->result == VELTRIP_OK) job->write_failed = WriteTarget(job) != VELTRIP_OK;
}

/* The page is opaque, so alpha is simply left out. Each pixel is stored as four bytes, the last of
 * which the next pixel overwrites, so a row needs one byte more. */
static void DropAlphaByPixel(const uint8_t* pixels, uint8_t* colors, size_t width,
                             size_t channels) {
  if (channels == 1) {
    for (size_t x = 0; x < width; ++x) colors[x] = pixels[2 * x];
    return;
  }
  for (size_t x = 0; x < width; ++x) {
    uint32_t pixel;
    memcpy(&pixel, pixels + 4 * x, sizeof pixel);
    memcpy(colors + 3 * x, &pixel, sizeof pixel);
  }
}

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>

/* Sixteen bytes at a time; each store reaches at most four bytes past what it keeps, which the
 * next store or the last pixels overwrite. */
__attribute__((target("ssse3"))) static size_t DropAlphaWide(const uint8_t* pixels, uint8_t* colors,
                                                             size_t width, size_t channels) {
  const size_t in_bytes = channels == 1 ? 2 : 4;
  const size_t kept = channels == 1 ? 8 : 12;
  const __m128i order =
      channels == 1 ? _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1)
                    : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const size_t group = 16 / in_bytes;
  size_t x = 0;
  for (; x + 2 * group <= width; x += group) {
    const __m128i in = _mm_loadu_si128((const __m128i*)(pixels + in_bytes * x));
    _mm_storeu_si128((__m128i*)(colors + kept / group * x), _mm_shuffle_epi8(in, order));
  }
  return x;
}

/* Thirty-two bytes at a time, a loop for each layout. The shuffle keeps the colours at the start of
 * each half, and the permutation puts the halves together; a store of colour reaches at most eight
 * bytes past what it keeps, which the next store or the last pixels overwrite. */
__attribute__((target("avx2"))) static size_t DropAlphaWider(const uint8_t* pixels, uint8_t* colors,
                                                             size_t width, size_t channels) {
  size_t x = 0;
  if (channels == 1) {
    const __m256i order =
        _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1, 0, 2, 4, 6, 8,
                         10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i together = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    for (; x + 32 <= width; x += 16) {
      const __m256i in = _mm256_loadu_si256((const __m256i*)(pixels + 2 * x));
      const __m256i out = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(in, order), together);
      _mm_storeu_si128((__m128i*)(colors + x), _mm256_castsi256_si128(out));
    }
    return x;
  }
  const __m256i order = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                         1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  for (; x + 16 <= width; x += 8) {
    const __m256i in = _mm256_loadu_si256((const __m256i*)(pixels + 4 * x));
    const __m256i out = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(in, order), together);
    _mm256_storeu_si256((__m256i*)(colors + 3 * x), out);
  }
  return x;
}

static void DropAlpha(const uint8_t* pixels, uint8_t* colors, size_t width, size_t channels) {
  static int wide = -1;
  if (wide < 0) wide = __builtin_cpu_supports("avx2") ? 2 : __builtin_cpu_supports("ssse3") ? 1 : 0;
  const size_t in_bytes = channels == 1 ? 2 : 4;
  size_t done = wide == 2 ? DropAlphaWider(pixels, colors, width, channels) : 0;
  if (wide >= 1) {
    done +=
        DropAlphaWide(pixels + in_bytes * done, colors + channels * done, width - done, channels);
  }
  DropAlphaByPixel(pixels + in_bytes * done, colors + channels * done, width - done, channels);
}
#else
static void DropAlpha(const uint8_t* pixels, uint8_t* colors, size_t width, size_t channels) {
  DropAlphaByPixel(pixels, colors, width, channels);
}
#endif

static size_t RowBytes(const Job* job) {
  return (size_t)VeltRIP_GetTargetSpec(job->target)->Info.Width * (size_t)job->options->colors;
}

static size_t RowsAtOnce(const Job* job) {
  return RowBytes(job) < kWriteBytes ? kWriteBytes / RowBytes(job) : 1;
}

/* Rows go to the file many at a time, through `out`, which holds RowsAtOnce of them and a byte. */
static void WriteBand(const Job* job, int rows, uint8_t* out, FILE* file) {
  ObjectHeader* buffer = VeltRIP_GetTargetBuf(job->target);
  const size_t width = (size_t)VeltRIP_GetTargetSpec(job->target)->Info.Width;
  const size_t row_size = RowBytes(job);
  for (int y = 0; y < rows;) {
    size_t count = 0;
    for (; count < RowsAtOnce(job) && y < rows; ++count, ++y) {
      const uint8_t* row =
          GCO_METHOD(uint8_t * (*)(ObjectHeader*, int32_t), buffer, IMAGE_ROW)(buffer, y);
      DropAlpha(row, out + count * row_size, width, (size_t)job->options->colors);
    }
    fwrite(out, row_size, count, file);
  }
}

static void RenderBands(Job* job) {
  job->result = VeltRIP_DrawFirstBand(job->document, job->target);
  if (job->result != VELTRIP_OK) return;
  uint8_t* out = malloc(RowsAtOnce(job) * RowBytes(job) + 1);
  FILE* file = out ? fopen(job->path, "wb") : NULL;
  job->write_failed = !file;
  if (!file) {
    free(out);
    return;
  }

  const TargetSpec* spec = VeltRIP_GetTargetSpec(job->target);
  const char* magic = job->options->colors == VELTRIP_GRAY ? "P5" : "P6";
  fprintf(file, "%s\n%d %d\n255\n", magic, spec->PageWidth, spec->PageHeight);
  for (int left = spec->PageHeight; job->result == VELTRIP_OK && !ferror(file);) {
    const int rows = left < spec->Info.Height ? left : spec->Info.Height;
    WriteBand(job, rows, out, file);
    if ((left -= rows) == 0) break;
    job->result = VeltRIP_DrawNextBand(job->document, job->target);
  }
  job->write_failed = ferror(file) != 0;
  if (fclose(file) != 0) job->write_failed = true;
  free(out);
  /* A page that did not reach its file whole leaves none. */
  if (job->write_failed || job->result != VELTRIP_OK) remove(job->path);
}

static bool RenderPage(Job* job, int page) {
  const char* output = job->options->output;
  const char* number = strstr(output, "%d");
  if (number) {
    snprintf(job->path, kMaxPath, "%.*s%d%s", (int)(number - output), output, page, number + 2);
  } else {
    snprintf(job->path, kMaxPath, "%s", output);
  }
  job->page = page;
  if (!FitTarget(job)) return false;
  VeltRIP_SetNextPage(job->document, NULL, page - 1);
  if (job->options->band_rows) {
    RenderBands(job);
  } else {
    RenderWhole(job);
  }
  return job->result == VELTRIP_OK && !job->write_failed;
}

/* A PostScript document need not know how many pages it has, nor a PDF document that cannot be
 * read: it is drawn until it ends. */
static bool RenderAllPages(Job* job) {
  const bool show_progress = isatty(STDERR_FILENO);
  const int known = VeltRIP_IsPDF(job->document) ? VeltRIP_GetNPages(job->document) : 0;
  const int count = known > 0 ? known : INT32_MAX;
  int done = 0;
  while (done < count && RenderPage(job, done + 1)) {
    ++done;
    if (show_progress) fprintf(stderr, "\rpage %d: %s", done, job->path);
  }
  if (show_progress && done > 0) fputc('\n', stderr);
  return done == count || (done > 0 && job->result == VELTRIP_NO_MORE_PAGES);
}

static int Render(const Options* options) {
  Job job = {.options = options, .document = VeltRIP_OpenFile(options->input, NULL, NULL)};
  if (!job.document) {
    struct stat status;
    const bool found = access(options->input, R_OK) == 0 && stat(options->input, &status) == 0;
    const char* reason = !found                    ? strerror(errno)
                         : S_ISDIR(status.st_mode) ? strerror(EISDIR)
                         : status.st_size == 0     ? "it is empty"
                                                   : "it has no pages";
    fprintf(stderr, "veltrip-render: cannot open %s: %s\n", options->input, reason);
    return kExitFailed;
  }
  const bool done =
      strstr(options->output, "%d") ? RenderAllPages(&job) : RenderPage(&job, options->page);
  if (job.write_failed) {
    fprintf(stderr, "veltrip-render: cannot write %s\n", job.path);
  } else if (!done) {
    fprintf(stderr, "veltrip-render: cannot draw page %d of %s: %s\n", job.page, options->input,
            DescribeResult(job.result));
  }
  VeltRIP_CloseTarget(job.target);
  VeltRIP_CloseFile(job.document);
  return done ? kExitDone : kExitFailed;
}

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  int status = kExitFailed;
  GCO_Init();
  ERR_SetLogHandler(KeepReason);
  ERR_SetLogLevel(ERR_LOG_GENERAL);
  ini_SetBool("PSIShowStartupMessage", 0);
  if (*options.permitted) ini_SetString("PSIPermittedPaths", options.permitted);
  if (options.settings && !ini_LoadGlobalFile(options.settings)) {
    fprintf(stderr, "veltrip-render: cannot read %s\n", options.settings);
  } else {
    status = Render(&options);
  }
  GCO_Done();
  return status;
}
