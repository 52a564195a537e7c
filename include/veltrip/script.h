/* The script plug-in, which merges and lays out XFA forms: the class that it must register, the
 * texts that it is asked to run, and the object through which it draws.
 * The library loads it as JSVM_MODULE_NAME, by the system's library search. */
#ifndef VELTRIP_SCRIPT_H
#define VELTRIP_SCRIPT_H

#include "veltrip/plugin.h"

VELTRIP_BEGIN_C

#define JSVM_MODULE_NAME "libjsvm64.so"
#define JSVM_CLASS_NAME "JsVM"
/* The option of a machine under which it finds its output object (RT_API_GET_OBJECT_OPTION). */
#define JSVM_OUTPUT_OPTION "PdfXfaOut"

/* True when the XFA module is there. */
#define JSVM_SCRIPT_REQUIRE "exec_traceback(false); var xfa = require('xfa'); !!xfa;"
/* True when the form on the input stream was loaded. */
#define JSVM_SCRIPT_LOAD "xfa._load(read('%stdin'));"
#define JSVM_SCRIPT_IS_DYNAMIC "xfa._hasDynamicRender();"
#define JSVM_SCRIPT_LAYOUT_DYNAMIC \
  "var PdfOut; xfa._setOut(new PdfOut()); xfa.template.remerge(); xfa.layout.relayout();"
#define JSVM_SCRIPT_LAYOUT_STATIC \
  "var PdfOut; xfa._setOut(new PdfOut()); xfa.template.xfaf_merge(); xfa.layout.xfaf_relayout();"
#define JSVM_SCRIPT_PAGE_COUNT "xfa.layout.pageCount();"
/* Draws every page. */
#define JSVM_SCRIPT_RENDER "var PdfOut; xfa.layout._render(new PdfOut());"
/* For these two the input ends with a <draw> element that names a field and gives its box; rich
 * text comes before it. They are true when they drew. */
#define JSVM_SCRIPT_RICH_TEXT "var PdfOut; xfa._richText(read('%stdin'), new PdfOut());"
#define JSVM_SCRIPT_FIELD "var PdfOut; xfa._renderField(read('%stdin'), new PdfOut());"

enum { JSVM_NEW = GCO_CLASS_SLOTS /* machine () */, JSVM_CLASS_SLOTS };

/* The operations of a machine. The library calls no others, but every slot must be filled.
 * The first three answer whether the script ran. The last three take over the stream's reference.
 */
enum {
  JSVM_RUN_SCRIPT = 5, /* int32_t (script) */
  JSVM_EVAL_BOOL,      /* int32_t (script, int32_t* value) */
  JSVM_EVAL_INT,       /* int32_t (script, int32_t* value) */
  JSVM_SET_STDIN = 10, /* stream (stream): answers the earlier one or NULL, with its reference */
  JSVM_SET_STDOUT,     /* void (stream) */
  JSVM_SET_STDERR,     /* void (stream) */
  JSVM_INSTANCE_SLOTS
};

/* In points, with y growing downwards; y is the top edge. */
typedef struct XfaRect {
  double x;
  double y;
  double w;
  double h;
} XfaRect;

/* The operations of the output object. Numbers are doubles unless they say otherwise. Drawing is
 * ignored while neither a page nor a field is open. */
enum {
  XFA_OUT_BEGIN_PAGE = 6,    /* (width, height) */
  XFA_OUT_END_PAGE,          /* () */
  XFA_OUT_BEGIN_FIELD,       /* () */
  XFA_OUT_END_FIELD,         /* () */
  XFA_OUT_SAVE,              /* () */
  XFA_OUT_RESTORE,           /* () */
  XFA_OUT_CONCAT,            /* (const double matrix[6]), in PDF space */
  XFA_OUT_TRANSLATE,         /* (x, y) */
  XFA_OUT_ROTATE,            /* (degrees) */
  XFA_OUT_SET_LINE_WIDTH,    /* (width) */
  XFA_OUT_SET_LINE_CAP,      /* (int32_t cap) */
  XFA_OUT_SET_LINE_JOIN,     /* (int32_t join) */
  XFA_OUT_SET_DASH,          /* (const double* lengths, int32_t count) */
  XFA_OUT_SET_FILL_COLOR,    /* (const double* components, int32_t count): 1, 3 or 4 */
  XFA_OUT_SET_STROKE_COLOR,  /* the same */
  XFA_OUT_MOVE_TO,           /* (x, y) */
  XFA_OUT_LINE_TO,           /* (x, y) */
  XFA_OUT_RECTANGLE,         /* (const XfaRect*) */
  XFA_OUT_ROUNDED_RECTANGLE, /* (const XfaRect*, radius) */
  XFA_OUT_ELLIPSE,           /* (const XfaRect*) */
  XFA_OUT_ARC,               /* (const XfaRect*, start degrees, sweep degrees) */
  XFA_OUT_CLOSE_PATH,        /* () */
  XFA_OUT_END_PATH,          /* () */
  XFA_OUT_STROKE,            /* () */
  XFA_OUT_FILL,              /* () */
  XFA_OUT_DRAW_IMAGE,        /* (image, const XfaRect*) */
  XFA_OUT_GET_FONT,          /* font (name, int32_t bold, int32_t italic): the caller's, or NULL */
  XFA_OUT_SET_FONT,          /* (name, size, int32_t bold, int32_t italic) */
  XFA_OUT_BEGIN_TEXT,        /* () */
  XFA_OUT_END_TEXT,          /* () */
  XFA_OUT_MOVE_TEXT,         /* (x, y) */
  XFA_OUT_SHOW_TEXT,         /* (UTF-8 text) */
  XFA_OUT_INSTANCE_SLOTS
};

/* What a plug-in asks of the font that XFA_OUT_GET_FONT gives; both answer in ems. */
enum {
  XFA_FONT_GET_BOX = 11,  /* const double* (): x0, y0, x1, y1 */
  XFA_FONT_GET_WIDTH = 13 /* double (int32_t UTF-16 unit) */
};

VELTRIP_END_C

#endif
