/* The stand-in's entry points and its class "JsVM". A machine runs no script: it recognises the
 * texts that the library sends, and fails on any other. */

#include <stdatomic.h>
#include <string.h>

#include "render.h"

/* The header comes first, so a Machine pointer also serves as an ObjectHeader pointer. The machine
   owns a reference to each of the three streams and to form.document. */
typedef struct Machine {
  ObjectHeader header;
  ObjectHeader* input;
  ObjectHeader* output;
  ObjectHeader* errors;
  Form form;
  int32_t page_count;
} Machine;

typedef ObjectHeader* (*AllocProc)(ClassRecord*, void* storage, size_t size);
typedef void (*DestroyProc)(ObjectHeader*);
typedef int32_t (*ReleaseProc)(ObjectHeader*);
typedef ClassRecord* (*FindClassProc)(const char*);
typedef ClassRecord* (*InitClassProc)(ClassRecord*);
typedef int32_t (*UnregisterClassProc)(ClassRecord*);
typedef ObjectHeader* (*GetOptionProc)(ObjectHeader*, const char*);
typedef ObjectHeader* (*ParseProc)(ClassRecord*, ObjectHeader* stream);

static ClassRecord* runtime;
static ClassRecord* generic_class;
/* New raises it and Destroy lowers it; GCO_Unregister refuses while it is above zero. Atomic, so
   that machines may come and go on different threads. */
static atomic_int live_machines;

/* Takes the holder's address, as the cleanup attribute requires, and clears it, so a second
   release does nothing. */
static void Release(ObjectHeader** holder) {
  if (*holder) GCO_METHOD(ReleaseProc, *holder, GCO_RELEASE)(*holder);
  *holder = NULL;
}

/* A reference that is released when its scope ends, also by an error of the library. */
#define SCOPED_OBJECT __attribute__((cleanup(Release))) ObjectHeader*

/* Gives the caller a new document, or NULL when the input is missing or malformed. The machine
   keeps the stream. */
static ObjectHeader* ParseInput(Machine* machine) {
  ClassRecord* xml = GCO_CLASS_METHOD(FindClassProc, runtime, RT_API_FIND_CLASS)("Xml");
  return machine->input ? GCO_CLASS_METHOD(ParseProc, xml, XML_PARSE)(xml, machine->input) : NULL;
}

static ObjectHeader* FindOutput(Machine* machine) {
  const GetOptionProc get = GCO_CLASS_METHOD(GetOptionProc, runtime, RT_API_GET_OBJECT_OPTION);
  return get(&machine->header, JSVM_OUTPUT_OPTION);
}

static int32_t Require(Machine* machine) { return machine != NULL; }

/* Releases the old document first because LoadForm overwrites that pointer. The value is 0 when
   the input is missing, malformed or has no template. */
static int32_t Load(Machine* machine) {
  Release(&machine->form.document);
  return LoadForm(&machine->form, ParseInput(machine));
}

static int32_t HasDynamicRender(Machine* machine) { return IsDynamic(&machine->form); }

/* Counts by walking: two page subforms make NextPage give A, B, NULL, so the count is 2. Load
   leaves the count alone, so PageCount answers for the latest layout. */
static int32_t LayOut(Machine* machine) {
  machine->page_count = 0;
  for (Node* page = NULL; (page = NextPage(&machine->form, page));) ++machine->page_count;
  return true;
}

static int32_t PageCount(Machine* machine) { return machine->page_count; }

static int32_t Render(Machine* machine) {
  SCOPED_OBJECT out = FindOutput(machine);
  if (out) RenderPages(&machine->form, out);
  return out != NULL;
}

/* The request is a document of its own, so the loaded form stays as it is. Without an output
   nothing is drawn and the value is 0. */
static int32_t RichText(Machine* machine) {
  SCOPED_OBJECT out = FindOutput(machine);
  SCOPED_OBJECT request = ParseInput(machine);
  return out && RenderRichText(RootOf(request), out);
}

static int32_t Field(Machine* machine) {
  SCOPED_OBJECT out = FindOutput(machine);
  SCOPED_OBJECT request = ParseInput(machine);
  return out && RenderField(&machine->form, RootOf(request), out);
}

static const struct {
  const char* text;
  int32_t (*run)(Machine*);
} kScripts[] = {
    {JSVM_SCRIPT_REQUIRE, Require},
    {JSVM_SCRIPT_LOAD, Load},
    {JSVM_SCRIPT_IS_DYNAMIC, HasDynamicRender},
    {JSVM_SCRIPT_LAYOUT_DYNAMIC, LayOut},
    {JSVM_SCRIPT_LAYOUT_STATIC, LayOut},
    {JSVM_SCRIPT_PAGE_COUNT, PageCount},
    {JSVM_SCRIPT_RENDER, Render},
    {JSVM_SCRIPT_RICH_TEXT, RichText},
    {JSVM_SCRIPT_FIELD, Field},
};

/* Returns whether the script is known and leaves its answer in `value`: loading a malformed input
   returns 1 with a value of 0. An unknown script leaves `value` untouched. */
static int32_t Evaluate(Machine* machine, const char* script, int32_t* value) {
  for (size_t i = 0; i < sizeof kScripts / sizeof *kScripts; ++i) {
    if (strcmp(script, kScripts[i].text) != 0) continue;
    *value = kScripts[i].run(machine);
    return true;
  }
  return false;
}

/* Drops the answer, so 0 means only that the text is unknown. */
static int32_t RunScript(Machine* machine, const char* script) {
  int32_t value = 0;
  return Evaluate(machine, script, &value);
}

/* Unlike the two setters below, this hands the earlier stream back instead of releasing it, so
   that reference passes to the caller. */
static ObjectHeader* SetStdin(Machine* machine, ObjectHeader* stream) {
  ObjectHeader* earlier = machine->input;
  machine->input = stream;
  return earlier;
}

static void SetStdout(Machine* machine, ObjectHeader* stream) {
  Release(&machine->output);
  machine->output = stream;
}

static void SetStderr(Machine* machine, ObjectHeader* stream) {
  Release(&machine->errors);
  machine->errors = stream;
}

static void Unused(void) {}

static ObjectHeader* New(ClassRecord* record) {
  ++live_machines;
  return GCO_CLASS_METHOD(AllocProc, record, GCO_ALLOC)(record, NULL, 0);
}

/* The inherited destroy comes from generic_class's table, since the machine's own slot would lead
   back here. It runs after the releases, which still read the machine's fields, and the count
   drops last, so GCO_Unregister cannot pass this machine midway. */
static void Destroy(Machine* machine) {
  Release(&machine->form.document);
  Release(&machine->input);
  Release(&machine->output);
  Release(&machine->errors);
  ((DestroyProc)GCO_SLOTS(generic_class->fgInstanceMethods)[GCO_DESTROY])(&machine->header);
  --live_machines;
}

/* Declared ahead of its definition because the method tables point to it and it points to them. */
static ClassRecord machine_class;

static struct {
  MethodTable head;
  MethodSlot slots[JSVM_CLASS_SLOTS];
} class_table = {{&machine_class, JSVM_CLASS_SLOTS}, {[JSVM_NEW] = (MethodSlot)New}};

static struct {
  MethodTable head;
  MethodSlot slots[JSVM_INSTANCE_SLOTS];
} instance_table = {{&machine_class, JSVM_INSTANCE_SLOTS},
                    {
                        [GCO_DESTROY] = (MethodSlot)Destroy,
                        [GCO_INSTANCE_SLOTS] = Unused,
                        [JSVM_RUN_SCRIPT] = (MethodSlot)RunScript,
                        [JSVM_EVAL_BOOL] = (MethodSlot)Evaluate,
                        [JSVM_EVAL_INT] = (MethodSlot)Evaluate,
                        [JSVM_EVAL_INT + 1] = Unused,
                        [JSVM_EVAL_INT + 2] = Unused,
                        [JSVM_SET_STDIN] = (MethodSlot)SetStdin,
                        [JSVM_SET_STDOUT] = (MethodSlot)SetStdout,
                        [JSVM_SET_STDERR] = (MethodSlot)SetStderr,
                    }};

static ClassRecord machine_class = {
    .fgClassMethods = &class_table.head,
    .fgInstanceMethods = &instance_table.head,
    .fgInheritClassMethods = &class_table.head,
    .fgInheritInstanceMethods = &instance_table.head,
    .fgName = JSVM_CLASS_NAME,
    .fgClassSize = sizeof(ClassRecord),
    .fgInstanceSize = sizeof(Machine),
    .fgParent = &generic_class,
};

VELTRIP_API ClassRecord* GCO_Register(ClassRecord* api) {
  runtime = api;
  /* Must be set before the class is initialised: machine_class.fgParent holds the address of this
     variable, whose value is known only now. */
  generic_class = *api->fgParent;
  GCO_CLASS_METHOD(InitClassProc, api, RT_API_INIT_CLASS)(&machine_class);
  return api;
}

VELTRIP_API int32_t GCO_Unregister(void) {
  if (live_machines > 0) return live_machines;
  return GCO_CLASS_METHOD(UnregisterClassProc, runtime, RT_API_UNREGISTER_CLASS)(&machine_class);
}
