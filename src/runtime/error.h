// The three kinds of trouble: errors, which are raised and can be caught; failures, which are our
// own bugs and end the process; and warnings and log lines, after which work goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/format.h"
#include "runtime/function_ref.h"
#include "veltrip/runtime.h"

namespace veltrip {

struct SourceLocation {
  // As a default argument, the place of the call.
  static constexpr SourceLocation Here(const char* file = __builtin_FILE(),
                                       int line = __builtin_LINE()) {
    return {file, line};
  }

  const char* file;
  int line;
};

// An error's identity, made from a definition "Name: Text" or a bare "Name". Codes of the same name
// are the same error, whichever error class lists them.
class ErrorCode {
 public:
  constexpr explicit ErrorCode(std::string_view definition) : definition_(definition) {}

  constexpr std::string_view definition() const { return definition_; }
  constexpr std::string_view name() const {
    const std::string_view name = definition_.substr(0, definition_.find(':'));
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }

  constexpr bool operator==(ErrorCode other) const { return name() == other.name(); }
  constexpr bool operator==(std::string_view code) const { return name() == code; }

 private:
  std::string_view definition_;
};

// The generic codes. Other folders list their own in the same way.
struct Error {
  static constexpr ErrorCode Unknown{"Unknown: Unknown Error Occurred"};
  static constexpr ErrorCode Failure{"Failure: Internal / Unexpected Catastrophic Condition"};
  static constexpr ErrorCode Abort{"Abort: User requested operation be aborted"};
  static constexpr ErrorCode AbstractMethod{
      "AbstractMethod: Attempt to Invoke Abstract Virtual Function"};
  static constexpr ErrorCode Unimplemented{"Unimplemented: Unimplemented Feature"};
  static constexpr ErrorCode OutOfMemory{"OutOfMemory: Out Of Memory"};
  static constexpr ErrorCode RangeCheck{"RangeCheck: Value Out Of Range or Index Out Of Bounds"};
  static constexpr ErrorCode LimitCheck{"LimitCheck: Internal Limit exceeded"};
  static constexpr ErrorCode UndefinedResult{
      "UndefinedResult: Divide by Zero or Other Undefined Error"};
  static constexpr ErrorCode NotFound{"NotFound: Expected Item Not Found"};
  static constexpr ErrorCode AlreadyExists{"AlreadyExists: Item Already Exists"};
  static constexpr ErrorCode SyntaxError{"SyntaxError: Data Format Error on input"};
  static constexpr ErrorCode TypeError{"TypeError: Wrong Data Type on input"};
  static constexpr ErrorCode IOError{"IOError: I/O Error"};
  static constexpr ErrorCode DataError{"DataError: Data Encoding / Syntax Error on input"};
  static constexpr ErrorCode EOFError{"EOFError: Unexpected End Of File"};
  static constexpr ErrorCode DiskFull{"DiskFull: No Space Left on Device"};
  static constexpr ErrorCode FileNotFound{"FileNotFound: File Not Found"};
  static constexpr ErrorCode FileExists{"FileExists: File Already Exists"};
  static constexpr ErrorCode AccessDenied{
      "AccessDenied: Permission Error / Requested Access Denied"};
  static constexpr ErrorCode PasswordRequired{
      "PasswordRequired: Try again with appropriate password"};
  static constexpr ErrorCode VersionError{"VersionError: Unsupported Version"};
};

// What a processor fault inside rt_seh_filter becomes.
inline constexpr ErrorCode kHardwareError{"HARDWARE"};

// The one exception type. Test it with `error.code == Error::Abort`.
struct ErrorRecord {
  std::string code;
  std::string message;
  std::string file;
  int line = 0;
};

// The message is the code's definition.
[[noreturn]] void ERR_Raise(ErrorCode code, SourceLocation where = SourceLocation::Here());
[[noreturn]] void ERR_RaiseMsg(ErrorCode code, std::string_view message,
                               SourceLocation where = SourceLocation::Here());
[[noreturn]] void rt_RethrowException(const ErrorRecord& error);

// The guard: runs `work` and answers the error that ended it, if any. Exhausted memory in the
// standard library becomes "OutOfMemory" and a processor fault "HARDWARE". It costs about as much
// as three function calls.
[[nodiscard]] std::optional<ErrorRecord> rt_seh_filter(FunctionRef<void()> work);

// Runs `work` where no error may pass, as in a destructor; an error becomes a warning.
// Answers whether the work succeeded.
bool WarnOnError(FunctionRef<void()> work, SourceLocation where = SourceLocation::Here());

[[noreturn]] void rt_Failure_Exit(const char* message,
                                  SourceLocation where = SourceLocation::Here());

// Checked in every build. Nothing that a document says may reach one.
#define RT_ASSERT(condition) \
  (__builtin_expect(!(condition), 0) ? ::veltrip::rt_Failure_Exit("assert: " #condition) : void())

void rt_Warning_Message(std::string_view message, SourceLocation where = SourceLocation::Here());

// A format that remembers where it was written.
struct LocatedFormat {
  LocatedFormat(const char* text, SourceLocation where = SourceLocation::Here())
      : text(text), where(where) {}

  const char* text;
  SourceLocation where;
};

template <typename... Arguments>
void rt_Warningf(LocatedFormat format, const Arguments&... arguments) {
  rt_Warning_Message(Format(format.text, arguments...), format.where);
}

// Masks are ERR_LOG_GENERAL and its kin.
bool IsLogged(uint32_t mask);
void LogText(uint32_t mask, const std::string& text);

template <typename... Arguments>
void rt_Log(uint32_t mask, const char* format, const Arguments&... arguments) {
  if (IsLogged(mask)) LogText(mask, Format(format, arguments...));
}

}  // namespace veltrip
