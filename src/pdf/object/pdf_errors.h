// The error codes of the PDF reader and of PDF drawing.
#pragma once

#include "runtime/error.h"

namespace veltrip {

// Faults in the syntax and structure of a file.
struct PdfException {
  static constexpr ErrorCode OutOfMemory{"OutOfMemory"};
  static constexpr ErrorCode EOFError{"EOFError"};
  static constexpr ErrorCode SyntaxError{"SyntaxError"};
  static constexpr ErrorCode RangeCheck{"RangeCheck"};
  static constexpr ErrorCode FOPWorkaround{
      "FOPWorkaround: Apache FOP has a bug when creating pdf files"};
};

// Faults of the document as a whole, and those met while drawing.
struct PDE {
  static constexpr ErrorCode VersionError{"VersionError"};
  static constexpr ErrorCode IOError{"IOError"};
  static constexpr ErrorCode Failure{"Failure"};
  static constexpr ErrorCode RangeCheck{"RangeCheck"};
  static constexpr ErrorCode LimitCheck{"LimitCheck"};
  static constexpr ErrorCode notimplemented{"notimplemented:Unimplemented"};
  static constexpr ErrorCode invalidobject{"invalidobject: Invalid PDF Object"};
  static constexpr ErrorCode invalidnargs{
      "invalidnargs: Wrong number of arguments to PDF operator"};
  static constexpr ErrorCode invalidresource{"invalidresource: Invalid Resource"};
  static constexpr ErrorCode PasswordRequired{"PasswordRequired"};
  static constexpr ErrorCode undefinedobject{"undefinedobject: Pdf Object not found"};
};

// Runs `work` and answers whether it got through. Only a request to abort passes on.
inline bool SurvivesDamage(FunctionRef<void()> work) {
  const std::optional<ErrorRecord> error = rt_seh_filter(work);
  if (error && error->code == Error::Abort) rt_RethrowException(*error);
  return !error;
}

// Runs `work` and answers the damage that stopped it, if any. A request to abort and a processor
// fault pass on: after those, nothing more of the page may be drawn.
inline std::optional<ErrorRecord> DamageIn(FunctionRef<void()> work) {
  std::optional<ErrorRecord> error = rt_seh_filter(work);
  if (error && (error->code == Error::Abort || error->code == kHardwareError))
    rt_RethrowException(*error);
  return error;
}

// What `read` answers, or an empty value when damage in the document makes it raise.
template <typename Read>
auto UnlessDamaged(Read read) {
  decltype(read()) result = {};
  SurvivesDamage([&] { result = read(); });
  return result;
}

}  // namespace veltrip
