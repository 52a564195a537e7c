/* A plug-in with one pooled class, "Counter": class slot 5 creates, instance slot 4 counts. */
#include "veltrip/plugin.h"

#define SERVICE(type, slot) GCO_CLASS_METHOD(type, api, slot)

/* The header has to come first, so that a Counter can be passed as an ObjectHeader and back. */
typedef struct Counter {
  ObjectHeader header;
  int32_t count;
} Counter;

static ClassRecord* api;
static ClassRecord counter_class;

/* Allocates through the slot of the record it is given. The count is not set here, so it relies on
   zeroed memory for the first Count to return 1. */
static ObjectHeader* New(ClassRecord* record) {
  typedef ObjectHeader* (*Alloc)(ClassRecord*, void*, size_t);
  return GCO_CLASS_METHOD(Alloc, record, GCO_ALLOC)(record, NULL, 0);
}

static int32_t Count(Counter* counter) { return ++counter->count; }

/* Slots that are not named start as null. New calls GCO_ALLOC, which is therefore taken from the
   parent once the class is initialised. */
static struct {
  MethodTable head;
  MethodSlot slots[6];
} class_table = {{&counter_class, 6}, {[5] = (MethodSlot)New}};

static struct {
  MethodTable head;
  MethodSlot slots[5];
} instance_table = {{&counter_class, 5}, {[4] = (MethodSlot)Count}};

static ClassRecord counter_class = {.fgClassMethods = &class_table.head,
                                    .fgInstanceMethods = &instance_table.head,
                                    .fgInheritClassMethods = &class_table.head,
                                    .fgInheritInstanceMethods = &instance_table.head,
                                    .fgName = "Counter",
                                    .fgClassSize = sizeof(ClassRecord),
                                    .fgInstanceSize = sizeof(Counter),
                                    .fgPoolPage = 4};

ClassRecord* GCO_Register(ClassRecord* services) {
  api = services;
  /* The parent must be known before the next call, which readies the class. */
  counter_class.fgParent = api->fgParent;
  SERVICE(ClassRecord * (*)(ClassRecord*), RT_API_INIT_CLASS)(&counter_class);
  return api;
}

int32_t GCO_Unregister(void) {
  /* A living Counter still needs this code, so a nonzero result refuses the unloading. */
  if (counter_class.fgLiveCount > 0) return 1;
  return SERVICE(int32_t(*)(ClassRecord*), RT_API_UNREGISTER_CLASS)(&counter_class);
}
