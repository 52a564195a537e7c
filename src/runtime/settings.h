// Reading settings. Each component names its keys and defaults where it reads them; the calling
// thread's database is asked first, then the global one. A read costs a map lookup: keep the value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/object.h"

namespace veltrip {

bool ini_GetBool(std::string_view name, bool fallback);
int32_t ini_GetInt(std::string_view name, int32_t fallback);
double ini_GetDouble(std::string_view name, double fallback);
std::optional<std::string> ini_GetString(std::string_view name);
// For a caller that must tell an absent setting from a false one.
std::optional<bool> ini_FindBool(std::string_view name);

// Settings kept on one object, which may be null when reading.
std::optional<bool> ini_ObjGetBool(const Generic* object, std::string_view name);
Ref<Generic> ini_ObjGetObject(const Generic* object, std::string_view name);
void ini_ObjSetBool(Generic& object, std::string_view name, bool value);
void ini_ObjSetObject(Generic& object, std::string_view name, Ref<Generic> value);

}  // namespace veltrip
