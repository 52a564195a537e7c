/* The runtime and the streams from plain C. The argument is the path of the counter plug-in. */
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "veltrip/color.h"
#include "veltrip/filter.h"
#include "veltrip/image.h"
#include "veltrip/plugin.h"
#include "veltrip/runtime.h"
#include "veltrip/stream.h"
#include "veltrip/text.h"
#include "veltrip/veltrip.h"

/* Ends the whole process at the first failure, whichever thread it happens in. The condition is
   evaluated once, so it may hold calls and assignments that the test needs. */
#define CHECK(condition)                                                    \
  if (!(condition)) {                                                       \
    fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
    exit(1);                                                                \
  }

/* Slots hold a general function pointer, so a caller has to cast to the real signature; these two
   are used by several tests. */
typedef size_t (*ReadProc)(FFsObject*, void*, size_t);
typedef void (*StreamProc)(FFsObject*);

/* Holds only the latest message, from either handler below, cut to 255 characters. */
static char last_message[256];

static void OnWarning(const char* message, const char* file, int32_t line) {
  CHECK(file && line > 0);
  rt_strcpyz(last_message, sizeof last_message, message);
}

static void OnLog(uint32_t mask, const char* text) {
  /* TestFiles switches on this one kind of message, so no other may arrive. */
  CHECK(mask == ERR_LOG_SETTINGS);
  rt_strcpyz(last_message, sizeof last_message, text);
}

/* A stream class of the host's own: it gives a text three bytes at a time. */
typedef struct TextStream {
  /* Must be the first member: the library sees the object as an FFsObject. */
  FFsObject stream;
  const char* rest;
  /* Points to a counter in the test, which can still be read once the stream is gone. */
  int* closings;
} TextStream;

/* text_class names its parent through the address of this variable, so TestOwnStream must set it
   before the first GCO_Class call, and has to run before TestDocumentFromOwnStream. */
static ClassRecord* ffs_class;
static ClassRecord text_class;

/* Hands over "fir", "st ", "lin" and so on. At the end of the text count is 0, the read pointer
   becomes null and the result 0 tells the reader that nothing is left. */
static int32_t FillText(TextStream* self) {
  const size_t count = rt_strnlen(self->rest, 3);
  memcpy(self->stream.Buffer, self->rest, count);
  self->rest += count;
  self->stream.ReadPtr = count ? self->stream.Buffer : NULL;
  self->stream.ReadLimit = self->stream.Buffer + count;
  return count > 0;
}

/* Goes on to the close method in the parent's table. Looking it up through the object itself would
   find this function again and never end. */
static void CloseText(TextStream* self) {
  ++*self->closings;
  ((StreamProc)GCO_SLOTS(ffs_class->fgInstanceMethods)[FFS_CLOSE])(&self->stream);
}

/* One struct type serves both tables, and the number in the head says how many slots count. The
   null slots are filled from the parent when the class is readied. */
static struct {
  MethodTable head;
  MethodSlot slots[FFS_INSTANCE_SLOTS];
} text_class_table = {{&text_class, FFS_CLASS_SLOTS}},
  text_table = {{&text_class, FFS_INSTANCE_SLOTS},
                {[FFS_FILL] = (MethodSlot)FillText, [FFS_CLOSE] = (MethodSlot)CloseText}};

static ClassRecord text_class = {.fgClassMethods = &text_class_table.head,
                                 .fgInstanceMethods = &text_table.head,
                                 .fgInheritClassMethods = &text_class_table.head,
                                 .fgInheritInstanceMethods = &text_table.head,
                                 .fgName = "TextStream",
                                 .fgClassSize = sizeof(ClassRecord),
                                 .fgInstanceSize = sizeof(TextStream),
                                 .fgParent = &ffs_class};

static void TestOwnStream(void) {
  typedef TextStream* (*New)(ClassRecord*, uint8_t*, size_t);
  int closings = 0;
  char line[8];
  ffs_class = GCO_FindClass("FFs");
  /* GCO_Class readies the record, and with it the inherited FFS_NEW slot, before that slot is
     read. */
  TextStream* text = GCO_CLASS_METHOD(New, GCO_Class(&text_class), FFS_NEW)(&text_class, NULL, 0);
  text->stream.Mode = FFS_READ;
  text->rest = "first line\r\nsecond";
  text->closings = &closings;

  /* The line has 10 characters but the buffer takes 7 and the closing zero. The result is the full
     length, and the rest of the line is skipped, so that "second" comes next. */
  CHECK(FFS_ReadLine(&text->stream, line, sizeof line) == 10 && !strcmp(line, "first l"));
  CHECK(GCO_METHOD(ReadProc, text, FFS_READ_BYTES)(&text->stream, line, 8) == 6);
  CHECK(FFS_ReadLine(&text->stream, line, sizeof line) == -1);
  /* The stream is open for reading, so printing fails and the warning handler set in main receives
     the message. */
  CHECK(FFS_printf(&text->stream, "x") == -1 && strstr(last_message, "IOError"));
  /* The class still has a subclass and a living stream, so it cannot be removed. */
  CHECK(GCO_UnregisterClass(ffs_class) > 0);
  GCO_Discard(text);
  CHECK(closings == 1);
}

/* The library draws a document that it reads from the host's own stream. */
static void TestDocumentFromOwnStream(void) {
  typedef TextStream* (*New)(ClassRecord*, uint8_t*, size_t);
  int closings = 0;
  TextStream* text = GCO_CLASS_METHOD(New, GCO_Class(&text_class), FFS_NEW)(&text_class, NULL, 0);
  text->stream.Mode = FFS_READ;
  text->rest = "%!PS\n%%BoundingBox: 0 0 10 10\n1 0 0 setrgbcolor 0 0 5 5 rectfill showpage\n";
  text->closings = &closings;
  RipDocument* document = VeltRIP_OpenFFs(&text->stream, NULL);
  /* The document keeps a reference of its own, so the stream stays open through the drawing and is
     closed once, by the time VeltRIP_CloseFile returns. */
  GCO_Discard(text);
  const TargetSpec spec = {
      .Info = {.Width = 10, .Height = 10, .NComponents = 4, .BitsPerComponent = 8},
      .XResolution = 72,
      .YResolution = 72};
  RipTarget* target = VeltRIP_CreateTarget(document, NULL, &spec);
  CHECK(document && target && VeltRIP_DrawNextPage(document, target) == VELTRIP_OK);

  ObjectHeader* buffer = VeltRIP_GetTargetBuf(target);
  const uint8_t* pixels = GCO_METHOD(uint8_t * (*)(ObjectHeader*), buffer, IMAGE_DATA)(buffer);
  const uint8_t red[4] = {255, 0, 0, 255}, white[4] = {255, 255, 255, 255};
  /* Rows run from the top, while PostScript counts from the bottom. Pixel 0 of row 9 is therefore
     the origin and red, and pixel 9 of row 0, the opposite corner, stays white. */
  CHECK(!memcmp(pixels + 4 * (9 * 10 + 0), red, 4) && !memcmp(pixels + 4 * 9, white, 4));
  VeltRIP_CloseTarget(target);
  VeltRIP_CloseFile(document);
  CHECK(closings == 1);
}

/* A filter of the host's own: it reads its source in capitals. */
static int32_t FillCapitals(FFsObject* self) {
  FFsObject* source = GCO_METHOD(FFsObject * (*)(FFsObject*), self, FFS_SOURCE)(self);
  const size_t count = GCO_METHOD(ReadProc, source, FFS_READ_BYTES)(source, self->Buffer, 4);
  /* rt_strupper needs a closing zero, so the buffer must have room for one byte more than the four
     that are read. */
  self->Buffer[count] = 0;
  rt_strupper((char*)self->Buffer);
  self->ReadPtr = count ? self->Buffer : NULL;
  self->ReadLimit = self->Buffer + count;
  return count > 0;
}

static void TestOwnFilter(void) {
  typedef FFsObject* (*OverMemory)(ClassRecord*, const char*, size_t);
  typedef FFsObject* (*Open)(ClassRecord*, FFsObject*, StreamMode);
  /* Static, because the tables below need a constant address, and because the runtime knows the
     class after this function has returned. */
  static ClassRecord *parent, capitals;
  static struct {
    MethodTable head;
    MethodSlot slots[FFS_INSTANCE_SLOTS];
  } class_table = {{&capitals, FFS_FILTER_CLASS_SLOTS}},
    table = {{&capitals, FFS_INSTANCE_SLOTS}, {[FFS_FILL] = (MethodSlot)FillCapitals}};
  parent = GCO_FindClass("FFsFilter");
  /* Filled at run time, since the instance size is taken from the parent: this filter adds no
     fields. The first seven values go by position and depend on the order of the fields in
     ClassRecord. */
  capitals = (ClassRecord){
      &class_table.head, &table.head,     &class_table.head,      &table.head,
      "Capitals",        sizeof capitals, parent->fgInstanceSize, .fgParent = &parent};

  char line[8];
  ClassRecord* memory = GCO_FindClass("FFsBuf");
  FFsObject* source = GCO_CLASS_METHOD(OverMemory, memory, FFS_NEW)(memory, "first\nsecond", 12);
  /* The parent class has no way to fill its buffer, so opening it directly gives null and leaves
     the source usable for the next call. */
  CHECK(!GCO_CLASS_METHOD(Open, parent, FFS_FILTER_OPEN)(parent, source, FFS_READ));
  FFsObject* filter =
      GCO_CLASS_METHOD(Open, GCO_Class(&capitals), FFS_FILTER_OPEN)(&capitals, source, FFS_READ);
  /* The filter holds its own reference to the source, so the reading below still works. */
  GCO_Discard(source);
  CHECK(FFS_ReadLine(filter, line, sizeof line) == 5 && !strcmp(line, "FIRST"));
  /* Tell counts what has been read, "first" and the line end, and not the 8 bytes that two fills
     have fetched by then. */
  CHECK(GCO_METHOD(int64_t(*)(FFsObject*), filter, FFS_TELL)(filter) == 6);
  GCO_Discard(filter);
}

static void TestFiles(void) {
  char path[256], bytes[32] = "";
  FFsObject* file = FFS_Create(rt_tmpnam(path, sizeof path));
  /* "Answer = 42" and the line end are 12 bytes, the length that is checked again below. */
  CHECK(FFS_printf(file, "Answer = %d\n", 42) == 12);
  GCO_Discard(file);

  /* Null means that no other file class had been installed. From here on FFS_Open makes streams of
     the installed class, which the next check confirms by name. */
  CHECK(FFsWin32_Install() == NULL && (file = FFS_Open(path)));
  CHECK(!strcmp(file->header.methods->owner->fgName, "FFsWin32"));
  CHECK(GCO_METHOD(int64_t(*)(FFsObject*), file, FFS_LENGTH)(file) == 12);
  /* After "Ans" the read pointer stands on the next byte of the buffer. */
  CHECK(GCO_METHOD(ReadProc, file, FFS_READ_BYTES)(file, bytes, 3) == 3 && *file->ReadPtr == 'w');
  GCO_Discard(file);

  ERR_SetLogHandler(OnLog);
  ERR_SetLogLevel(ERR_LOG_SETTINGS);
  CHECK(ini_LoadGlobalFile(path) && ini_GetInt("Answer", 0) == 42);
  CHECK(!strcmp(last_message, "Ini: GetInt    Answer=42 (in global)"));
  /* Switched off again, or the ini_GetInt calls of six threads would later write to last_message
     at once. */
  ERR_SetLogLevel(0);
  /* The file is gone but its settings stay loaded: StartAndEnd still expects 42 for Answer. */
  CHECK(rt_remove(path) == 0 && !FFS_Open(path) && !ini_LoadGlobalFile(path));
}

/* Memory streams whose buffer the host keeps, gives away or whose object it places itself. */
static void TestMemoryStreams(void) {
  typedef FFsObject* (*NewWriter)(ClassRecord*);
  typedef FFsObject* (*Over)(ClassRecord*, const void*, size_t);
  typedef FFsObject* (*InPlace)(ClassRecord*, void*, size_t, const void*, size_t);
  typedef uint8_t* (*GetBuffer)(FFsObject*, size_t*, size_t*);
  typedef void* (*Alloc)(size_t, const char*, int32_t);
  typedef void (*Free)(void*);
  /* Slot numbers in the tables of FFsBuf, the first three for the class and the last for its
     objects. They must match those tables, as the casts hide a mismatch from the compiler. */
  enum { kOpenOwned = 7, kNewWriter = 8, kOpenInPlace = 10, kGetBuffer = 22 };
  static _Alignas(16) uint8_t storage[512];
  ClassRecord* memory = GCO_FindClass("FFsBuf");
  ClassRecord* api = rt_API_Class();
  /* The position starts at 1 so that the 0 expected below shows that it was written. */
  size_t length = 0, position = 1;
  char line[8];

  FFsObject* writer = GCO_CLASS_METHOD(NewWriter, memory, kNewWriter)(memory);
  CHECK(FFS_printf(writer, "%s", "kept") == 4);
  /* From here on the buffer belongs to the caller: it must outlive the writer, which the compare
     after the Discard checks. */
  uint8_t* kept = GCO_METHOD(GetBuffer, writer, kGetBuffer)(writer, &length, &position);
  CHECK(length == 4 && position == 0);
  GCO_Discard(writer);
  CHECK(!memcmp(kept, "kept", 4));

  FFsObject* owner = GCO_CLASS_METHOD(Over, memory, kOpenOwned)(memory, kept, length);
  CHECK(FFS_ReadLine(owner, line, sizeof line) == 4 && !strcmp(line, "kept"));
  GCO_Discard(owner); /* frees what the writer gave */

  char* text = GCO_CLASS_METHOD(Alloc, api, RT_API_MEM_ALLOC)(4, __FILE__, __LINE__);
  memcpy(text, "abc", 4);
  FFsObject* placed =
      GCO_CLASS_METHOD(InPlace, memory, kOpenInPlace)(memory, storage, sizeof storage, text, 3);
  /* The object lies inside the given storage, though not at its very first byte. */
  CHECK((uint8_t*)placed > storage && (uint8_t*)placed < storage + sizeof storage);
  CHECK(FFS_ReadLine(placed, line, sizeof line) == 3 && !strcmp(line, "abc"));
  /* Frees neither the storage nor the text, which was only lent; the text is given back by the
     call below. */
  GCO_Discard(placed);
  GCO_CLASS_METHOD(Free, api, RT_API_MEM_FREE)(text);
}

/* A table of named colorants, found by its class name. */
static void TestColorantTable(void) {
  typedef ObjectHeader* (*New)(ClassRecord*, int32_t);
  typedef void (*Add)(ObjectHeader*, const char*, const double*, int32_t);
  typedef const double* (*Lookup)(ObjectHeader*, const char*);
  typedef int32_t (*Load)(ObjectHeader*, const void*);
  typedef void (*Save)(ObjectHeader*, FFsObject*);
  typedef FFsObject* (*OverMemory)(ClassRecord*, const char*, size_t);
  const double warm_red[4] = {0, 1, 0.6, 0};
  char path[256];
  ClassRecord* tables = GCO_FindClass("ColorantDBi");
  ClassRecord* memory = GCO_FindClass("FFsBuf");
  CHECK(tables && memory);
  ObjectHeader* table = GCO_CLASS_METHOD(New, tables, COLOR_NEW)(tables, 4);
  GCO_METHOD(Add, table, COLORANT_TABLE_ADD)(table, "Warm Red", warm_red, 4);
  /* Names are matched without regard to case and spaces. */
  CHECK(GCO_METHOD(Lookup, table, COLORANT_TABLE_LOOKUP)(table, "WARMRED")[2] == 0.6);
  /* The stream is passed on without keeping a pointer, so saving has to close and release it. The
     load below depends on that, as it reads the finished file. */
  GCO_METHOD(Save, table, COLORANT_TABLE_SAVE)(table, FFS_Create(rt_tmpnam(path, sizeof path)));
  GCO_Discard(table);

  /* A new, empty table makes sure that the values come from the file. */
  table = GCO_CLASS_METHOD(New, tables, COLOR_NEW)(tables, 4);
  CHECK(GCO_METHOD(Load, table, COLORANT_TABLE_LOAD_FILE)(table, path) == 0);
  CHECK(GCO_METHOD(Lookup, table, COLORANT_TABLE_LOOKUP)(table, "warm red")[1] == 1);
  CHECK(!GCO_METHOD(Lookup, table, COLORANT_TABLE_LOOKUP)(table, "Gold"));
  CHECK(rt_remove(path) == 0);
  /* The file has just been removed; 6 is also the result for the absent ink file in
     TestColorRelays. */
  CHECK(GCO_METHOD(Load, table, COLORANT_TABLE_LOAD_FILE)(table, path) == 6);
  FFsObject* three = GCO_CLASS_METHOD(OverMemory, memory, FFS_NEW)(memory, "0 1 0 (Gold)\n", 13);
  /* The line gives three values, but the table was made for four, so it is refused with 11. The
     stream is not discarded here: loading takes it over. */
  CHECK(GCO_METHOD(Load, table, COLORANT_TABLE_LOAD)(table, three) == 11);
  GCO_Discard(table);
}

/* The relay colour managers, installed through their classes' slots. */
static void TestColorRelays(void) {
  typedef void (*Install)(ClassRecord*);
  typedef void (*InstallInks)(ClassRecord*, const char**, int32_t, const double*, ObjectHeader*,
                              int32_t);
  typedef int32_t (*InstallInkFile)(ClassRecord*, const char*, ObjectHeader*, int32_t);
  typedef void (*GetValues)(ObjectHeader*, double*);
  typedef int32_t (*GetNames)(ObjectHeader*, const char**, int32_t);
  ClassRecord* lab = GCO_FindClass("ColorMgrLab");
  ClassRecord* inks = GCO_FindClass("ColorMgrInks");
  /* Remembered so that each Uninstall can be shown to bring back this very manager. */
  const ObjectHeader* plain = ColorMgr_GetTheColorMgr();
  double white[3] = {0};
  const char* names[6] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", NULL};
  CHECK(lab && inks);

  GCO_CLASS_METHOD(Install, lab, COLOR_INSTALL)(lab);
  ObjectHeader* space = ColorMgr_GetOutputSpace();
  GCO_METHOD(GetValues, space, CLR_GET_WHITE)(space, white);
  /* The first value is at its maximum, while the other two are equal and sit near the middle of 0
     to 1, the neutral point. */
  CHECK(white[0] == 1 && white[1] > 0.5 && white[1] < 0.503 && white[2] == white[1]);
  /* The output space comes with a reference that the caller has to give up. */
  GCO_Discard(space);
  ColorMgr_Uninstall();
  CHECK(ColorMgr_GetTheColorMgr() == plain);

  CHECK(GCO_CLASS_METHOD(InstallInkFile, inks, COLOR_INSTALL_FROM)(inks, "/absent", NULL, 0) == 6);
  GCO_CLASS_METHOD(InstallInks, inks, COLOR_INSTALL)(inks, names, 5, NULL, NULL, 0);
  space = ColorMgr_GetOutputSpace();
  /* The array that passed the names in now takes the results. They are compared before the space
     is discarded, while the pointers are sure to be good. */
  CHECK(GCO_METHOD(GetNames, space, CLR_GET_COLORANT_NAMES)(space, names, 6) == 5);
  CHECK(!strcmp(names[4], "Orange"));
  GCO_Discard(space);
  ColorMgr_Uninstall();
  CHECK(ColorMgr_GetTheColorMgr() == plain);
}

static void TestPlugin(const char* path) {
  typedef ObjectHeader* (*Create)(void*);
  typedef int32_t (*Count)(ObjectHeader*);
  /* The first library does not exist; the second does, but lacks the functions of a plug-in. */
  CHECK(!GCO_LoadModule("libno-such-plugin.so") && !GCO_LoadModule("libm.so.6"));
  void* module = GCO_LoadModule(path);
  ClassRecord* counters = GCO_FindClass("Counter");
  CHECK(module && counters && GCO_FindClass("Thread") && GCO_FindClass("Guard"));

  /* Slot 5 of the class and slot 4 of the object are those that the plug-in fills. */
  ObjectHeader* counter = GCO_CLASS_METHOD(Create, counters, 5)(counters);
  CHECK(GCO_METHOD(Count, counter, 4)(counter) == 1);
  /* The clone takes over the count of 1, so its own first Count gives 2. */
  ObjectHeader* copy = GCO_METHOD(Create, counter, GCO_CLONE)(counter);
  CHECK(GCO_METHOD(Count, copy, 4)(copy) == 2 && GCO_RefCount(GCO_Use(copy)) == 2);
  GCO_Discard(counter);
  GCO_Discard(copy);
  /* GCO_Use left the copy with two references and one is still held, so the module must stay. It
     goes once the last is given up, and its class with it. */
  CHECK(!GCO_UnloadModule(module));
  GCO_Discard(copy);
  CHECK(GCO_UnloadModule(module) && !GCO_FindClass("Counter"));
}

/* Each thread has settings of its own, and may be the one that starts or ends the runtime. */
static void* StartAndEnd(void* number) {
  typedef FFsObject* (*OverMemory)(ClassRecord*, const char*, size_t);
  char bytes[4] = "";
  for (int i = 0; i < 200; ++i) {
    GCO_Init();
    CHECK(GCO_FindClass("Pdf") && GCO_FindClass("ImageBuffer"));
    ini_SetInt("Own", *(int*)number);
    FFS_AppendSearchPath("/tmp");
    /* The threads share the key "Own" but must each read back their own number, while Answer comes
       from the global file of TestFiles. */
    CHECK(ini_GetInt("Own", -1) == *(int*)number && ini_GetInt("Answer", 0) == 42);
    ClassRecord* memory = GCO_FindClass("FFsBuf");
    FFsObject* stream = GCO_CLASS_METHOD(OverMemory, memory, FFS_NEW)(memory, "abc", 3);
    CHECK(GCO_METHOD(ReadProc, stream, FFS_READ_BYTES)(stream, bytes, 4) == 3);
    /* Must come before GCO_Done, which may be the call that ends the runtime. */
    GCO_Discard(stream);
    GCO_Done();
  }
  return NULL;
}

static void TestThreads(void) {
  enum { kThreads = 6 };
  pthread_t threads[kThreads];
  int numbers[kThreads] = {0, 1, 2, 3, 4, 5};
  /* The threads read their numbers through pointers into this frame, so it has to last until they
     are joined. */
  for (int i = 0; i < kThreads; ++i) pthread_create(&threads[i], NULL, StartAndEnd, &numbers[i]);
  for (int i = 0; i < kThreads; ++i) pthread_join(threads[i], NULL);
  /* As many calls of GCO_Done as of GCO_Init have been made, so the runtime must be down and its
     classes gone. */
  CHECK(!GCO_FindClass("FFsBuf"));
}

int main(int argc, char** argv) {
  CHECK(argc == 2 && ERR_SetWarningHandler(OnWarning) == NULL);
  /* Setting a handler returns the one before it, so the second call both checks and removes the
     first. */
  CHECK(ERR_SetFailureHandler(OnWarning) == NULL && ERR_SetFailureHandler(NULL) == OnWarning);
  GCO_Init();
  /* Calls of GCO_Init are counted. The second makes the first GCO_Done below return 1 with the
     runtime still up; the next returns 0 and ends it, and a further one stays at 0. */
  GCO_Init();
  TestOwnStream();
  TestDocumentFromOwnStream();
  TestOwnFilter();
  TestFiles();
  TestMemoryStreams();
  TestColorantTable();
  TestColorRelays();
  TestPlugin(argv[1]);
  CHECK(GCO_Done() == 1 && GCO_FindClass("FFsBuf"));
  CHECK(GCO_Done() == 0 && !GCO_FindClass("FFsBuf") && GCO_Done() == 0);

  /* Runs with the runtime down, so that the threads compete to start and end it. */
  TestThreads();
  /* The global settings outlive GCO_Done and were needed by the threads. They must go before the
     leak report, which would count them. */
  ini_UnloadGlobals();
  CHECK(!GCO_leakReport());
  /* The runtime must also start again after a full shutdown, and leave nothing behind. */
  GCO_Init();
  CHECK(GCO_FindClass("FFsBuf") && GCO_Done() == 0 && !GCO_leakReport());
  return 0;
}
