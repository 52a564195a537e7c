#include "runtime/settings.h"

#include <atomic>

#include "platform/process.h"
#include "runtime/opt_db.h"
#include "runtime/props.h"
#include "runtime/text.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

// Chooses between the global database and the calling thread's. Until a settings file has been
// loaded there is only the global one; from then on it is only read, and so needs no lock.
class rt_Options {
 public:
  static rt_OptDB* ThreadDB() {
    const Ref<rt_OptDB>* database = thread_mode_ ? thread_database_.Peek() : nullptr;
    return database ? database->get() : nullptr;
  }

  static rt_OptDB* GlobalDB() { return global_database_; }

  static rt_OptDB& CurrentDBCreate() {
    if (thread_mode_ && !ThreadDB()) thread_database_.Set(Make<rt_OptDB>());
    if (!thread_mode_ && !GlobalDB()) global_database_ = Make<rt_OptDB>().Leak();
    return thread_mode_ ? *ThreadDB() : *GlobalDB();
  }

  static void EnterThreadMode() { thread_mode_ = true; }
  static void UnloadGlobals() { Ref<rt_OptDB>::Adopt(global_database_.exchange(nullptr)).reset(); }

 private:
  static inline constinit std::atomic<rt_OptDB*> global_database_ = nullptr;  // outlives GCO_Done
  static inline constinit std::atomic<bool> thread_mode_ = false;
  static inline constinit ThreadVar<Ref<rt_OptDB>> thread_database_;
};

std::string LogLine(std::string_view name, bool value) {
  return Format("Ini: GetBool   %s=%s", name, value ? "T" : "F");
}

std::string LogLine(std::string_view name, int32_t value) {
  return Format("Ini: GetInt    %s=%d", name, value);
}

std::string LogLine(std::string_view name, double value) {
  return Format("Ini: GetFloat  %s=%g", name, value);
}

std::string LogLine(std::string_view name, const std::string& value) {
  return Format("Ini: GetString %s='%s'", name, value);
}

// The first value that `get` accepts, which is logged the first time it is read.
template <typename Value>
Value FindSetting(std::string_view name, Value (OptionEntry::*get)() const) {
  for (const rt_OptDB* database : {rt_Options::ThreadDB(), rt_Options::GlobalDB()}) {
    if (!database) continue;
    const OptionEntry& entry = database->Get(name);
    const Value value = (entry.*get)();
    if (!value) continue;
    if (!entry.logged && !entry.logged.exchange(true) && IsLogged(ERR_LOG_SETTINGS)) {
      const char* origin = database == rt_Options::GlobalDB() ? " (in global)" : " (in thread)";
      LogText(ERR_LOG_SETTINGS, LogLine(name, *value) + origin);
    }
    return value;
  }
  return {};
}

const rt_OptDB* SettingsOf(const Generic* object) {
  return object ? Props::Find<rt_OptDB>(*object) : nullptr;
}

void SetForHost(const char* name, OptionValue value) {
  WarnOnError([&] { rt_Options::CurrentDBCreate().Set(name, std::move(value)); });
}

}  // namespace

std::optional<bool> ini_FindBool(std::string_view name) {
  return FindSetting(name, &OptionEntry::GetBool);
}

bool ini_GetBool(std::string_view name, bool fallback) {
  return ini_FindBool(name).value_or(fallback);
}

int32_t ini_GetInt(std::string_view name, int32_t fallback) {
  return FindSetting(name, &OptionEntry::GetInt).value_or(fallback);
}

double ini_GetDouble(std::string_view name, double fallback) {
  return FindSetting(name, &OptionEntry::GetDouble).value_or(fallback);
}

std::optional<std::string> ini_GetString(std::string_view name) {
  const std::string* text = FindSetting(name, &OptionEntry::GetString);
  return text ? std::optional(*text) : std::nullopt;
}

std::optional<bool> ini_ObjGetBool(const Generic* object, std::string_view name) {
  const rt_OptDB* settings = SettingsOf(object);
  return settings ? settings->Get(name).GetBool() : std::nullopt;
}

Ref<Generic> ini_ObjGetObject(const Generic* object, std::string_view name) {
  const rt_OptDB* settings = SettingsOf(object);
  return settings ? settings->Get(name).GetObject() : nullptr;
}

void ini_ObjSetBool(Generic& object, std::string_view name, bool value) {
  Props::FindOrAttach<rt_OptDB>(object).Set(name, value);
}

void ini_ObjSetObject(Generic& object, std::string_view name, Ref<Generic> value) {
  Props::FindOrAttach<rt_OptDB>(object).Set(name, std::move(value));
}

}  // namespace veltrip

using veltrip::rt_Options;
using veltrip::SetForHost;

int32_t ini_GetBool(const char* name, int32_t fallback) {
  const std::optional<bool> value = veltrip::ini_FindBool(name);
  return value ? *value : fallback;
}

int32_t ini_GetInt(const char* name, int32_t fallback) {
  return veltrip::ini_GetInt(name, fallback);
}

double ini_GetDouble(const char* name, double fallback) {
  return veltrip::ini_GetDouble(name, fallback);
}

const char* ini_GetString(const char* name) {
  const std::string* text = veltrip::FindSetting(name, &veltrip::OptionEntry::GetString);
  return text ? text->c_str() : nullptr;
}

void ini_SetBool(const char* name, int32_t value) { SetForHost(name, value != 0); }

void ini_SetInt(const char* name, int32_t value) { SetForHost(name, value); }

void ini_SetDouble(const char* name, double value) { SetForHost(name, value); }

void ini_SetString(const char* name, const char* value) {
  SetForHost(name, std::string(value ? value : ""));
}

void ini_LoadGlobals(const char* text) {
  veltrip::WarnOnError([&] { rt_Options::CurrentDBCreate().LoadText(text); });
}

int32_t ini_LoadGlobalFile(const char* path) {
  bool loaded = false;
  veltrip::WarnOnError(
      [&] { loaded = rt_Options::CurrentDBCreate().LoadFile(veltrip::NarrowPath(path)); });
  rt_Options::EnterThreadMode();
  return loaded;
}

int32_t ini_LoadApplicationFile(const char*, const char* suffix) {
  std::string path = veltrip::platform::ExecutablePath();
  if (path.empty()) return 0;
  if (const size_t last = path.find_last_of("./"); path[last] == '.') path.erase(last);
  return ini_LoadGlobalFile((path + suffix).c_str());
}

void ini_UnloadGlobals() { rt_Options::UnloadGlobals(); }
