// The exported conversions between numbers and C strings.
#include "runtime/format.h"
#include "runtime/text.h"
#include "veltrip/text.h"

using namespace veltrip;

namespace {

template <typename Parsed, typename Out>
int32_t Store(std::optional<Parsed> parsed, Out* out) {
  if (parsed) *out = static_cast<Out>(*parsed);
  return parsed.has_value();
}

}  // namespace

int32_t rt_str2int(const char* text, int32_t* value) { return Store(ParseInt(text), value); }
int32_t rt_str2long(const char* text, int32_t* value) { return Store(ParseInt(text), value); }
int32_t rt_str2llong(const char* text, int64_t* value) { return Store(ParseInt64(text), value); }
int32_t rt_str2ul(const char* text, uint32_t* value) { return Store(ParseInt(text), value); }
int32_t rt_str2us(const char* text, uint16_t* value) { return Store(ParseInt(text), value); }
int32_t rt_hexstr2ul(const char* text, uint32_t* value) { return Store(ParseHex(text), value); }
int32_t rt_hexstr2us(const char* text, uint16_t* value) { return Store(ParseHex(text), value); }
int32_t rt_str2double(const char* text, double* value) { return Store(ParseDouble(text), value); }

int64_t rt_int2str(int32_t value, char* buffer, size_t size) {
  return rt_snprintf(buffer, size, "%d", value);
}

int64_t rt_long2str(int32_t value, char* buffer, size_t size) {
  return rt_int2str(value, buffer, size);
}

int64_t rt_int2hex(int32_t value, char* buffer, size_t size) {
  return rt_snprintf(buffer, size, "%x", value);
}

int64_t rt_int2oct(int32_t value, char* buffer, size_t size) {
  return rt_snprintf(buffer, size, "%o", value);
}

int64_t rt_double2str(double value, int32_t decimals, char* buffer, size_t size) {
  return rt_snprintf(buffer, size, "%s", FormatDouble(value, decimals).c_str());
}
