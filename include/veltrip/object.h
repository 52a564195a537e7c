/* The object system as hosts and plug-ins see it: reference-counted objects, their classes, and
 * the tables through which their operations are called.
 *
 * An operation called through a table reports errors with a C++ exception. Code that such a call
 * passes through must be compiled with -fexceptions. */
#ifndef VELTRIP_OBJECT_H
#define VELTRIP_OBJECT_H

#include "veltrip/base.h"

VELTRIP_BEGIN_C

typedef struct ClassRecord ClassRecord;

/* One operation; cast it to its real type before the call. NULL is inherited from the parent. */
typedef void (*MethodSlot)(void);

/* The head of a table of operations. `count` slots follow it directly. */
typedef struct MethodTable {
  ClassRecord* owner;
  uint64_t count;
} MethodTable;

/* The start of every object. */
typedef struct ObjectHeader {
  MethodTable* methods;       /* instance operations; its owner is the object's class */
  struct ObjectHeader* props; /* attached properties, or NULL */
  int32_t refCount;           /* 0 or less: never counted and never freed */
  uint8_t reserved[3];
  uint8_t flags; /* kObjectInPlace */
} ObjectHeader;

enum { kObjectInPlace = 1 /* lives in its creator's storage */ };

enum {
  kClassInitialized = 1,
  kClassAbstract = 2,
  kClassInitializing = 8,
  kClassInPlaceUncounted = 16, /* instances in supplied storage stay out of fgLiveCount */
  kClassNative = 256           /* defined by the library itself */
};

/* A class. Its author sets the tables, name, sizes and parent; the rest starts as zero. */
struct ClassRecord {
  MethodTable* fgClassMethods;
  MethodTable* fgInstanceMethods;
  MethodTable* fgInheritClassMethods; /* what subclasses inherit; the same tables as above */
  MethodTable* fgInheritInstanceMethods;
  const char* fgName;
  uint32_t fgClassSize;    /* this record and the class's static data after it */
  uint32_t fgInstanceSize; /* header included */
  uint32_t fgClassFlags;
  ClassRecord** fgParent;
  ClassRecord* fgNext;
  ClassRecord* fgRegistry;
  int32_t fgLiveCount;
  int32_t fgPeakCount;
  uint32_t fgPoolPage; /* instances in each page of the class's pool; 0 for no pool */
  uint32_t fgPoolDirectory;
  void* fgPool;
};

/* Class operations of every class; each takes the class record first. */
enum {
  GCO_FACTORY_INIT,   /* void (class) */
  GCO_FACTORY_DONE,   /* void (class) */
  GCO_ALLOC,          /* ObjectHeader* (class, void* storage or NULL, size_t size or 0) */
  GCO_IS_ANCESTOR_OF, /* ClassRecord* (class, ClassRecord* other) */
  GCO_CAST,           /* ObjectHeader* (class, ObjectHeader* object) */
  GCO_CLASS_SLOTS
};

/* Instance operations of every object; each takes the object first. */
enum {
  GCO_DESTROY, /* void (object); an override ends by calling its parent's */
  GCO_RETAIN,  /* void (object) */
  GCO_RELEASE, /* int32_t (object): the remaining count */
  GCO_CLONE,   /* ObjectHeader* (object), or NULL */
  GCO_INSTANCE_SLOTS
};

#define GCO_SLOTS(table) ((MethodSlot*)((table) + 1))

/* The operation in a slot, as a function pointer of the given type. */
#define GCO_METHOD(type, object, slot) ((type)GCO_SLOTS(((ObjectHeader*)(object))->methods)[slot])
#define GCO_CLASS_METHOD(type, record, slot) ((type)GCO_SLOTS((record)->fgClassMethods)[slot])

/* Starts the runtime, or counts one more start. Each document handle does this itself. */
VELTRIP_API void GCO_Init(void);
/* Ends one start and answers how many remain. The last one ends every class. */
VELTRIP_API int32_t GCO_Done(void);

/* Both answer the record after making sure that it is initialised and registered. */
VELTRIP_API ClassRecord* GCO_Class(ClassRecord* record);
VELTRIP_API ClassRecord* GCO_ClassInit(ClassRecord* record);
/* The initialised class of that name, or NULL. */
VELTRIP_API ClassRecord* GCO_FindClass(const char* name);
/* Visits the initialised classes, newest first, until the visitor answers other than 0. */
VELTRIP_API int32_t GCO_ForEachClass(void* context, int32_t (*visitor)(void*, ClassRecord*));
/* Ends a class and answers 0, or answers the number of subclasses that prevent it. */
VELTRIP_API int32_t GCO_UnregisterClass(ClassRecord* record);

/* Add and drop a reference. NULL is ignored. */
VELTRIP_API void* GCO_Use(void* object);
VELTRIP_API void GCO_Discard(void* object);
VELTRIP_API int32_t GCO_RefCount(const void* object);

/* Frees the calling thread's settings, colour manager and caches. A thread's end does so too. */
VELTRIP_API void GCO_ThreadExit(void);
/* Calls `function` when *flag is 0, and sets the flag; safe between threads. */
VELTRIP_API void GCO_RunOnce(int32_t* flag, void (*function)(void));
/* Has no effect. */
VELTRIP_API void GCO_KeepDebugInfo(void);

/* Reports live objects and blocks to the allocation log, or to standard output when none is open.
 * Answers 1 when there are any. */
VELTRIP_API int32_t GCO_leakReport(void);
VELTRIP_API void GCO_openAllocLog(const char* path, const char* mode);
VELTRIP_API void GCO_closeAllocLog(void);

VELTRIP_END_C

#endif
