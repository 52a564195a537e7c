/*
 * Runs scripts on a machine that lives in a plug-in module, loaded when the first one is created.
 * The plug-in is reached only through its registered class and numbered slots, and JsVM wraps one
 * machine object behind typed calls. One lock guards the module handle through loading, creation,
 * the end of a machine and unloading.
 */
#include "pdf/xfa/js_vm.h"

#include <mutex>

#include "codec/filter/ffs_base64.h"
#include "codec/filter/ffs_hex.h"
#include "codec/format/ffs_dib.h"
#include "codec/format/ffs_gif.h"
#include "codec/format/ffs_jpeg.h"
#include "codec/format/ffs_png.h"
#include "codec/format/zip_reader.h"
#include "font/fnt_files.h"
#include "image/color_filters.h"
#include "image/image_buffer.h"
#include "image/stream_image.h"
#include "pdf/xfa/pdf_xfa_out.h"
#include "platform/module.h"
#include "runtime/method_tables.h"
#include "runtime/props.h"
#include "runtime/settings.h"
#include "runtime/thread_var.h"
#include "stream/ffs_buf.h"
#include "stream/services.h"
#include "veltrip/script.h"
#include "xml/xml.h"

namespace veltrip {
namespace {

constinit ThreadSpinLock plugin_lock;
constinit void* plugin_module = nullptr;

template <typename... Classes>
void Register() {
  (Classes::Class(), ...);
}

// The end of the runtime unregisters the plug-in's class and leaves its module loaded, so this
// may load it a second time.
bool LoadPlugin() {
  // The classes are registered before the module is loaded, so they are there when its code first
  // runs.
  JsVM_PrepareClasses();
  void* module = GCO_LoadModule(JSVM_MODULE_NAME);
  if (!module) return false;
  // Freed only after the new load has succeeded. Module loads are counted, so when both handles
  // are for the same module, this drops the extra count and leaves it loaded.
  if (void* earlier = std::exchange(plugin_module, module)) platform::FreeModule(earlier);
  FntFiles::FromRegistry();
  return true;
}

}  // namespace

void JsVM_PrepareClasses() {
  Register<Generic, FFsBuf, FFsBase64, FFsDIB, FFsGif, FFsHex, FFsImageSource, FFsJpeg, FFsPng,
           FFsX, FntFiles, ImageBuffer, ImageBufferSource, ImageSource, ImageColorConverter,
           OwnershipList, PdfXfaOut, Xml, ZipAr>();
}

ClassRecord* JsVM_FindClass() {
  ClassRecord* record = GCO_FindClass(JSVM_CLASS_NAME);
  if (!record) rt_Failure_Exit("JsVMBind");
  return record;
}

std::unique_ptr<JsVM> JsVM_Create() {
  const std::lock_guard lock(plugin_lock);
  // A class that is registered while plugin_module is null counts as unavailable, and no load is
  // tried. The lock keeps two threads from both finding the class missing and loading twice.
  const bool available = GCO_FindClass(JSVM_CLASS_NAME) ? plugin_module != nullptr : LoadPlugin();
  if (!available) return nullptr;
  auto* machine = CallClassSlot<ObjectHeader*>(JsVM_FindClass(), JSVM_NEW);
  return machine ? std::make_unique<JsVM>(Ref<Generic>::Adopt(FromHeader(machine))) : nullptr;
}

// Destroy every JsVM first, since a machine's code lies in the module. The lock only waits for a
// destructor already running; it does not look for machines still alive.
void JsVM_Unload() {
  const std::lock_guard lock(plugin_lock);
  GCO_UnloadModule(std::exchange(plugin_module, nullptr));
}

// The module must not be freed while its code is still ending the machine.
JsVM::~JsVM() {
  const std::lock_guard lock(plugin_lock);
  // Done by hand because members are destroyed after the body, when the lock would already be
  // released.
  machine_.reset();
}

bool JsVM::RunScript(const char* script) {
  return CallSlot<int32_t>(*machine_, JSVM_RUN_SCRIPT, script) != 0;
}

std::optional<int32_t> JsVM::EvalBool(const char* script) {
  return Evaluate(JSVM_EVAL_BOOL, script);
}

std::optional<int32_t> JsVM::EvalInt(const char* script) { return Evaluate(JSVM_EVAL_INT, script); }

std::optional<int32_t> JsVM::Evaluate(int slot, const char* script) {
  int32_t value = 0;
  // The slot's result tells success and `value` carries the answer, so a script that yields 0
  // differs from one that fails.
  if (!CallSlot<int32_t>(*machine_, slot, script, &value)) return std::nullopt;
  return value;
}

void JsVM::SetStdin(Ref<FFs> stream) {
  // Leak hands the reference over to the machine, so this side must not release it. Unlike the two
  // setters below, this slot answers an object, which has to be discarded.
  GCO_Discard(CallSlot<ObjectHeader*>(*machine_, JSVM_SET_STDIN, ToHeader(stream.Leak())));
}

void JsVM::SetStdout(Ref<FFs> stream) {
  CallSlot(*machine_, JSVM_SET_STDOUT, ToHeader(stream.Leak()));
}

void JsVM::SetStderr(Ref<FFs> stream) {
  CallSlot(*machine_, JSVM_SET_STDERR, ToHeader(stream.Leak()));
}

void JsVM::SetOption(std::string_view name, Ref<Generic> object) {
  ini_ObjSetObject(*machine_, name, std::move(object));
}

}  // namespace veltrip
