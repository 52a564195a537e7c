// The errors of the PostScript side: PSE, the language's own, which a job can handle, and PSFE,
// those that end it. Page drivers raise PSE codes too, which is why they are listed this low.
#pragma once

#include "runtime/error.h"

namespace veltrip {

struct PSE {
  static constexpr ErrorCode configurationerror{
      "configurationerror: setpagedevice or setdevparams request cannot be satisfied"};
  static constexpr ErrorCode dictfull{"dictfull: No more room in dictionary"};
  static constexpr ErrorCode dictstackoverflow{"dictstackoverflow: Too many begin operators"};
  static constexpr ErrorCode dictstackunderflow{"dictstackunderflow: Too many end operators"};
  static constexpr ErrorCode execstackoverflow{
      "execstackoverflow: Executive stack nesting too deep"};
  static constexpr ErrorCode interrupt{"interrupt: External interrupt request"};
  static constexpr ErrorCode invalidaccess{"invalidaccess: Attempt to violate access attribute"};
  static constexpr ErrorCode invalidexit{"invalidexit: exit not in loop"};
  static constexpr ErrorCode invalidfileaccess{"invalidfileaccess: Unacceptable access string"};
  static constexpr ErrorCode invalidfont{
      "invalidfont: Invalid Font resource name or font or CIDFont dictionary"};
  static constexpr ErrorCode invalidrestore{"invalidrestore: Improper restore"};
  static constexpr ErrorCode ioerror{"ioerror: Input/output error"};
  static constexpr ErrorCode limitcheck{"limitcheck: Implementation limit exceeded"};
  static constexpr ErrorCode nocurrentpoint{"nocurrentpoint: Current point undefined"};
  static constexpr ErrorCode rangecheck{"rangecheck: Operand out of bounds"};
  static constexpr ErrorCode stackoverflow{"stackoverflow: Operand stack overflow"};
  static constexpr ErrorCode stackunderflow{"stackunderflow: Operand stack underflow"};
  static constexpr ErrorCode syntaxerror{"syntaxerror: PostScript language syntax error"};
  static constexpr ErrorCode timeout{"timeout: Time limit exceeded"};
  static constexpr ErrorCode typecheck{"typecheck: Operand of wrong type"};
  static constexpr ErrorCode undefined{"undefined: Name not known"};
  static constexpr ErrorCode undefinedfilename{"undefinedfilename: File not found"};
  static constexpr ErrorCode undefinedresource{"undefinedresource: Resource PSEPtr not found"};
  static constexpr ErrorCode undefinedresult{
      "undefinedresult: Overflow, underflow, or meaningless result"};
  static constexpr ErrorCode unmatchedmark{"unmatchedmark: Expected mark not on stack"};
  static constexpr ErrorCode unregistered{"unregistered: Internal error"};
  static constexpr ErrorCode VMerror{"VMerror: Virtual memory exhausted"};

  static constexpr ErrorCode kAll[] = {configurationerror,
                                       dictfull,
                                       dictstackoverflow,
                                       dictstackunderflow,
                                       execstackoverflow,
                                       interrupt,
                                       invalidaccess,
                                       invalidexit,
                                       invalidfileaccess,
                                       invalidfont,
                                       invalidrestore,
                                       ioerror,
                                       limitcheck,
                                       nocurrentpoint,
                                       rangecheck,
                                       stackoverflow,
                                       stackunderflow,
                                       syntaxerror,
                                       timeout,
                                       typecheck,
                                       undefined,
                                       undefinedfilename,
                                       undefinedresource,
                                       undefinedresult,
                                       unmatchedmark,
                                       unregistered,
                                       VMerror};
};

struct PSFE {
  static constexpr ErrorCode Exit{"Exit: Fatal error: exit"};
  static constexpr ErrorCode Stop{"Stop: Fatal error: stop"};
  static constexpr ErrorCode inimem{"inimem: Fatal error: initializing memory"};
  static constexpr ErrorCode ininam{"ininam: Fatal error: initializing name index"};
  static constexpr ErrorCode inifil{"inifil: Fatal error: initializing file system"};
  static constexpr ErrorCode sysdic{"sysdic: Fatal error: initializing system dictionary"};
  static constexpr ErrorCode sysarg{"sysarg: Fatal error: creating system arguments"};
  static constexpr ErrorCode startup{"startup: Fatal error: setting up startup procedure"};
  static constexpr ErrorCode errhndlr{"errhndlr: Fatal error: handling PostScript error"};
  static constexpr ErrorCode inigfx{"inigfx: Fatal error: initializing graphics"};
  static constexpr ErrorCode Exec{"Exec: Fatal error: initializing postscript executive"};
};

}  // namespace veltrip
