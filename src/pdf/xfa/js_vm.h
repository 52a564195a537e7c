// Loads the script plug-in when an XFA form first needs it, and wraps the machines that it makes.
// One lock covers loading, unloading and the making and ending of machines.
#pragma once

#include <memory>
#include <optional>

#include "stream/ffs.h"

namespace veltrip {

// One script machine. It is used by one thread at a time.
class JsVM {
 public:
  explicit JsVM(Ref<Generic> machine) : machine_(std::move(machine)) {}
  JsVM(const JsVM&) = delete;
  ~JsVM();

  // False, or nothing, when the script failed.
  bool RunScript(const char* script);
  std::optional<int32_t> EvalBool(const char* script);
  std::optional<int32_t> EvalInt(const char* script);

  void SetStdin(Ref<FFs> stream);
  void SetStdout(Ref<FFs> stream);
  void SetStderr(Ref<FFs> stream);
  void SetOption(std::string_view name, Ref<Generic> object);

 private:
  std::optional<int32_t> Evaluate(int slot, const char* script);

  Ref<Generic> machine_;
};

// Registers the classes that the plug-in may look for by name.
void JsVM_PrepareClasses();
// A failure when the plug-in has registered no such class.
ClassRecord* JsVM_FindClass();
// Null when there is no plug-in.
std::unique_ptr<JsVM> JsVM_Create();
// A plug-in that refuses stays loaded, but is forgotten.
void JsVM_Unload();

}  // namespace veltrip
