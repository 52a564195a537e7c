/* Colour management as hosts see it: the calling thread's colour manager, and the operations of
 * managers, colour spaces, profiles, transforms, colorant databases and functions.
 *
 * Every instance operation takes its object first, and every class operation its class record.
 * An "owned" result carries a reference for the caller; other objects are borrowed. An argument
 * marked "given" hands the caller's reference over. Integers are int32_t. */
#ifndef VELTRIP_COLOR_H
#define VELTRIP_COLOR_H

#include "veltrip/object.h"

VELTRIP_BEGIN_C

enum { MAX_COLOR_COMPONENTS = 32 };

/* Colour models. The code of a device model is its number of components. */
enum {
  COLOR_GRAY = 1,
  COLOR_RGB = 3,
  COLOR_CMYK = 4,
  COLOR_LAB = 12,
  COLOR_XYZ = 13,
  COLOR_CMY = 14
};
/* Colour modes: the kind of painting that a colour serves. */
enum { COLOR_ALL_MODES = -1, COLOR_FILL, COLOR_STROKE, COLOR_IMAGE, COLOR_TEXT };
enum { COLOR_STAGE_INPUT, COLOR_STAGE_OUTPUT, COLOR_STAGE_PROOF };
enum { COLOR_PERCEPTUAL, COLOR_RELATIVE, COLOR_SATURATED, COLOR_ABSOLUTE };
enum { COLOR_SMARTER_TRANSFORM = 4, COLOR_BLACK_POINT_COMPENSATION = 8 };

/* The calling thread's manager, borrowed. A thread that has none gets one made from the settings;
 * NULL when they name a profile of the wrong model. */
VELTRIP_API ObjectHeader* ColorMgr_GetTheColorMgr(void);
/* Drops the thread's manager. A relay leaves the manager that it wraps in its place. */
VELTRIP_API void ColorMgr_Uninstall(void);
/* The space in which the manager delivers CMYK colours, owned. It suits a target's ColorSpace. */
VELTRIP_API ObjectHeader* ColorMgr_GetOutputSpace(void);

/* A colour manager. White points and primaries are XYZ, as three doubles each. */
enum {
  COLORMGR_GET_CMM = GCO_INSTANCE_SLOTS, /* CMM () */
  COLORMGR_ADD_PROFILE_DIRECTORY,        /* void (const char* path that ends with '/') */
  COLORMGR_LOAD_PROFILE,                 /* owned profile or NULL (const char* name) */
  COLORMGR_OPEN_PROFILE_FROM_MEMORY,     /* owned profile or NULL (const void*, length) */
  COLORMGR_NEW_LAB_PROFILE,              /* owned profile (white) */
  COLORMGR_NEW_RGB_PROFILE,     /* owned profile (white, 3 primaries, const double gammas[3]) */
  COLORMGR_NEW_GRAY_PROFILE,    /* owned profile (white, double gamma) */
  COLORMGR_XYZ_TO_LAB,          /* void (const double* xyz, double* lab, white) */
  COLORMGR_SET_OUTPUT_MODEL,    /* void (model) */
  COLORMGR_SET_PROFILE,         /* void (stage, model, mode or all, given profile or NULL) */
  COLORMGR_SET_PROFILE_BY_NAME, /* profile or NULL (stage, model, mode or all, name or NULL) */
  COLORMGR_SET_INTENT,          /* void (model, mode, intent) */
  COLORMGR_SET_PROOF_INTENT,    /* void (model, mode, intent) */
  COLORMGR_SET_FLAG,            /* void (model, mode, flag, on) */
  COLORMGR_IS_UNMANAGED,        /* int (model) */
  COLORMGR_GET_OUTPUT_MODEL,    /* model (model) */
  COLORMGR_GET_PROFILE,         /* profile or NULL (stage, model, mode) */
  COLORMGR_GET_DEFAULT_PROFILE, /* owned profile or NULL (model, mode) */
  COLORMGR_NEW_WORKING_SPACE_PROFILE, /* owned profile (index 0 to 15) */
  COLORMGR_NEW_TRANSFORM,             /* owned transform or NULL (in, out, mode, intent, flags) */
  COLORMGR_UNINSTALL,                 /* void () */
  COLORMGR_GET_DEVICE_TRANSFORM,      /* transform or NULL (model, mode) */
  COLORMGR_NEW_TRANSFORM_FOR_PROFILE, /* owned transform or NULL (mode, profile) */
  COLORMGR_GET_OUTPUT_SPACE,          /* owned space (model) */
  COLORMGR_GET_OUTPUT_SPACE_FOR_PROFILE, /* owned space (profile) */
  COLORMGR_GET_DEVICE_SPACE,             /* owned space (model) */
  COLORMGR_REPLACE_DEVICE_SPACE,         /* owned previous space or NULL (model, given space) */
  COLORMGR_NEW_DEVICE_N,    /* owned space (const char** names, count, alternate, tint) */
  COLORMGR_NEW_SEPARATION,  /* owned space (const char* name, alternate, tint) */
  COLORMGR_SET_COLORANT_DB, /* void (given database or NULL) */
  COLORMGR_GET_COLORANT_DB, /* database or NULL () */
  COLORMGR_INSTANCE_SLOTS,
  /* The default manager, "ColorMgrI", alone: */
  COLORMGR_UPDATE = COLORMGR_INSTANCE_SLOTS, /* void () */
  COLORMGR_ICC_INSTANCE_SLOTS
};

/* Class operations of the classes that GCO_FindClass knows by these names. COLOR_NEW answers an
 * owned object, and COLOR_INSTALL puts one to work in the calling thread.
 *
 * "ColorMgrAlt"   NEW (manager, given working profile, intent)
 *                 INSTALL void (given working profile, intent)
 *                 INSTALL_FROM void (const char* profile name, intent)
 * "ColorMgrLab"   NEW (manager)
 *                 INSTALL void ()
 * "ColorMgrInks"  NEW (manager, then as INSTALL)
 *                 INSTALL void (const char** names, count, 4 doubles for each ink or NULL,
 *                               given working profile or NULL, intent)
 *                 INSTALL_FROM result (const char* ink file, given profile or NULL, intent)
 * "ColorantDBi"   NEW (number of components)
 *                 INSTALL result (number of components, const char* file)
 *
 * A result is 0, or 6 for a file that cannot be opened, or 11 for one that cannot be used. */
enum { COLOR_NEW = GCO_CLASS_SLOTS, COLOR_INSTALL, COLOR_INSTALL_FROM };

/* A colour space with its current colour. The forms that end in _F take floats, not doubles. */
enum {
  CLR_IS_SAME_COLOR = GCO_INSTANCE_SLOTS, /* int (other space) */
  CLR_GET_TYPE, /* int (): a device model, 10 CalGray, 11 CalRGB, 12 Lab, 13 ICCBased, 18 DeviceN or
                   working space, 19 Separation, 21 Indexed, 22 Pattern */
  CLR_GET_BASE, /* space () */
  CLR_GET_N_COMPONENTS,    /* int () */
  CLR_GET_RANGES,          /* int (double* pairs): whether any differs from 0..1 */
  CLR_SET_VALUES,          /* void (count, const double*) */
  CLR_GET_VALUES,          /* count (double*) */
  CLR_GET_RESOLVED_VALUES, /* count (double*) */
  CLR_GET_RESOLVED_VALUES_F,
  CLR_GET_GRAY, /* void (double*) */
  CLR_GET_RGB,  /* void (double*) */
  CLR_GET_CMYK, /* void (double*) */
  CLR_SET_VALUES_F,
  CLR_GET_VALUES_F,
  CLR_GET_GRAY_F,
  CLR_GET_RGB_F,
  CLR_GET_CMYK_F,
  CLR_GET_DEVICE_FAMILY,  /* device model or 0 () */
  CLR_GET_WHITE,          /* void (double*) */
  CLR_GET_BLACK,          /* void (double*) */
  CLR_IS_SUBTRACTIVE,     /* int () */
  CLR_IS_NONE,            /* int () */
  CLR_SET_RGB,            /* void (const double*) */
  CLR_SET_COLOR_MODE,     /* void (mode) */
  CLR_GET_COLOR_MODE,     /* mode () */
  CLR_GET_COLORANT_NAMES, /* count (const char** names, room) */
  CLR_GET_SCRATCH,        /* void* (size): NULL for more than 40 bytes */
  CLR_INSTANCE_SLOTS
};

/* A space that converts into a base space. 16-bit samples have the high byte first. */
enum {
  CLR_CONVERT_ROW8 = CLR_INSTANCE_SLOTS, /* void (const void* in, void* out, pixels) */
  CLR_CONVERT_ROW16,
  CLR_INDIRECT_INSTANCE_SLOTS
};

/* An Indexed space, or a Separation space with a sampled tint transform. */
enum {
  CLR_GET_ENTRY = CLR_INDIRECT_INSTANCE_SLOTS, /* count or 0 (index, int* values) */
  CLR_GET_N_ENTRIES,                           /* int () */
  CLR_GET_TABLE,                               /* const uint8_t* () */
  CLR_FLATTEN_BASE,                            /* the space itself () */
  CLR_INDEX_INSTANCE_SLOTS
};

/* A space with a profile of its own. */
enum {
  CLR_GET_PROFILE = CLR_INDIRECT_INSTANCE_SLOTS, /* profile () */
  CLR_SET_BLOCKED,                               /* void (mode, on) */
  CLR_CMS_INSTANCE_SLOTS
};

/* A DeviceN space made of separations. */
enum {
  CLR_GET_SEPARATION = CLR_INDIRECT_INSTANCE_SLOTS, /* space (index) */
  CLR_WRITE_TINT_PROCEDURE,                         /* void (stream) */
  CLR_DEV_SEPS_INSTANCE_SLOTS
};

/* A colour-management module. White points are xyY. What it makes is owned, or NULL. */
enum {
  CMM_OPEN_PROFILE_FILE = GCO_INSTANCE_SLOTS, /* profile (const char* path) */
  CMM_OPEN_PROFILE_MEMORY,                    /* profile (const void*, length) */
  CMM_NEW_LAB_PROFILE,                        /* profile (white) */
  CMM_NEW_GRAY_PROFILE,                       /* profile (white, double gamma) */
  CMM_NEW_RGB_PROFILE,        /* profile (white, 3 xyY primaries, 3 gammas or NULL) */
  CMM_WHITE_POINT_FROM_TEMP,  /* void (kelvin, double* xyY) */
  CMM_XYZ_TO_XYY,             /* void (const double* xyz, double* xyY) */
  CMM_XYZ_TO_LAB,             /* void (const double* xyz, double* lab, XYZ white) */
  CMM_NEW_RGB_PROFILE_XYZ,    /* profile (white, 3 XYZ primaries or NULL for sRGB, gammas) */
  CMM_NEW_TRANSFORM,          /* transform (in, out, intent, flags) */
  CMM_NEW_PROOFING_TRANSFORM, /* transform (in, out, proof or NULL, intent, proof intent, flags) */
  CMM_INSTANCE_SLOTS
};

enum {
  PROFILE_GET_MODEL = GCO_INSTANCE_SLOTS, /* model () */
  PROFILE_IS_SUBTRACTIVE,                 /* int () */
  PROFILE_GET_N_COMPONENTS,               /* int () */
  PROFILE_SAVE_TO_FILE,                   /* success (const char* path) */
  PROFILE_GET_DATA_SIZE,                  /* int () */
  PROFILE_SAVE_TO_MEMORY,                 /* success (void* buffer, size) */
  PROFILE_IS_SAME,                        /* int (other profile) */
  PROFILE_INSTANCE_SLOTS
};

/* A transform. Byte orders are 0 for the machine's, 1 for big-endian and -1 for little-endian. */
enum {
  XFORM_GET_MODEL_IN = GCO_INSTANCE_SLOTS, /* model () */
  XFORM_GET_N_COMPONENTS_IN,               /* int () */
  XFORM_GET_MODEL_OUT,                     /* model () */
  XFORM_GET_N_COMPONENTS_OUT,              /* int () */
  XFORM_GET_INTENT,                        /* intent () */
  XFORM_TRANSFORM_ROW8,                    /* void (const void* in, void* out, pixels) */
  XFORM_TRANSFORM_ROW16,    /* void (const void* in, order, void* out, order, pixels) */
  XFORM_TRANSFORM_COLORS_F, /* void (const float* in, float* out, colours) */
  XFORM_TRANSFORM_COLORS,   /* void (const double* in, double* out, colours) */
  XFORM_INSTANCE_SLOTS
};

/* A colorant database. NULL leaves the space to the manager. */
enum {
  COLORANT_DB_NEW_DEVICE_N = GCO_INSTANCE_SLOTS, /* as COLORMGR_NEW_DEVICE_N */
  COLORANT_DB_NEW_SEPARATION,                    /* as COLORMGR_NEW_SEPARATION */
  COLORANT_DB_INSTANCE_SLOTS
};

/* "ColorantDBi": a table of colorants, whose file has lines like "0 1 0.6 0 (Warm Red)". */
enum {
  COLORANT_TABLE_LOAD_FILE = COLORANT_DB_INSTANCE_SLOTS, /* result (const char* path) */
  COLORANT_TABLE_LOAD,                                   /* result (given stream) */
  COLORANT_TABLE_SAVE,                                   /* void (given stream) */
  COLORANT_TABLE_ADD,    /* void (const char* name, const double* values, count) */
  COLORANT_TABLE_LOOKUP, /* const double* or NULL (const char* name) */
  COLORANT_TABLE_INSTANCE_SLOTS
};

/* The colorants that a scanner has met. A record is one double, which counts the values, followed
 * by MAX_COLOR_COMPONENTS doubles: the colorant's full tint in its alternate space. */
enum {
  COLORANT_CAPTURE_FIND = COLORANT_DB_INSTANCE_SLOTS, /* record or NULL (const char* name) */
  COLORANT_CAPTURE_ADD,                               /* new record (const char* name) */
  COLORANT_CAPTURE_COUNT,                             /* int () */
  COLORANT_CAPTURE_GET, /* const char* name or NULL (index, double* values, int* count) */
  COLORANT_CAPTURE_INSTANCE_SLOTS
};

enum {
  FUNCTION_N_INPUT = GCO_INSTANCE_SLOTS, /* int () */
  FUNCTION_N_OUTPUT,                     /* int () */
  FUNCTION_EVALUATE,                     /* void (const double* in, double* out) */
  FUNCTION_INSTANCE_SLOTS
};

VELTRIP_END_C

#endif
