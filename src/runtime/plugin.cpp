// Loading plug-ins, and the table of runtime services that they receive.
#include "veltrip/plugin.h"

#include "platform/module.h"
#include "runtime/fatal_memory.h"
#include "runtime/memory.h"
#include "runtime/method_tables.h"
#include "runtime/profiler.h"
#include "runtime/settings.h"
#include "runtime/text.h"
#include "runtime/thread.h"
#include "veltrip/text.h"

namespace veltrip {
namespace {

void FailureExit(const char* message, const char* file, int32_t line) {
  rt_Failure_Exit(message, {file, line});
}

void WarningMessage(std::string_view message, const char* file, int32_t line) {
  rt_Warning_Message(message, {file, line});
}

void rt_ThrowException(std::string_view code, std::string_view message, const char* file,
                       int32_t line) {
  ERR_RaiseMsg(ErrorCode(code), message, {file ? file : "", line});
}

int32_t Reserved() { return 0; }

class rt_API final : public Generic {
  GCO_CLASS(rt_API, Generic);

 public:
  static constexpr SlotCounts kSlots{RT_API_SLOTS, GCO_INSTANCE_SLOTS};

 private:
  // Plug-ins find these by name.
  static void FactoryInit() {
    Thread::Class();
    Guard::Class();
  }

  static void FillTables(MethodTables& tables) {
    tables.ServiceSlots<&GCO_FindClass, &GCO_ClassInit, &GCO_ForEachClass, &FailureExit,
                        &WarningMessage, &rt_ThrowException>(RT_API_FIND_CLASS);
    tables.ServiceSlots<&fatal::rt_alloc, &fatal::rt_calloc, &fatal::rt_realloc, &fatal::rt_allocX,
                        &fatal::rt_clallocX, &fatal::rt_reallocX, &fatal::rt_memdup,
                        &fatal::rt_memdupX, &rt_free>(RT_API_MEM_ALLOC);
    tables.ServiceSlots<&rt_stricmp, &rt_strcpyz, &rt_strcatz, &rt_strncatz, &rt_strncpyz,
                        &rt_utf8SeqLen, &rt_utf8Decode, &rt_utf8CodeLen, &rt_utf8Encode>(
        RT_API_STR_ICMP);
    tables
        .ServiceSlots<&prof_enter, &prof_exit, &GCO_UnregisterClass, &ini_ObjGetObject, &Reserved>(
            RT_API_PROFILE_ENTER);
  }
};

template <typename Entry>
Entry FindEntry(void* module, const char* name) {
  return module ? reinterpret_cast<Entry>(platform::FindSymbol(module, name)) : nullptr;
}

}  // namespace
}  // namespace veltrip

using namespace veltrip;

ClassRecord* rt_API_Class() { return rt_API::Class(); }

void* GCO_LoadModule(const char* name) {
  void* module = platform::LoadModule(NarrowPath(name).c_str());
  if (!module) return nullptr;
  const ClassRecord* answer = nullptr;
  if (const auto enter = FindEntry<GCO_RegisterProc>(module, "GCO_Register"))
    WarnOnError([&] { answer = enter(rt_API_Class()); });
  if (!answer) {
    platform::FreeModule(module);
    return nullptr;
  }
  if (answer != rt_API_Class()) rt_Failure_Exit("GCO_REGISTER API CONFLICT");
  return module;
}

int32_t GCO_UnloadModule(void* module) {
  const auto leave = FindEntry<GCO_UnregisterProc>(module, "GCO_Unregister");
  if (!leave || leave() != 0) return 0;
  platform::FreeModule(module);
  return 1;
}
