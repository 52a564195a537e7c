// The operator families of the language proper; ps/system_dict.cpp enters them in systemdict.
#pragma once

#include "ps/core/operator.h"

namespace veltrip {

PsOperatorTable OPSTACK_Operators();    // the operand stack
PsOperatorTable OPOBJ_Operators();      // arrays and strings, and what takes any container
PsOperatorTable OPDICT_Operators();     // dictionaries and the dictionary stack
PsOperatorTable OPCONTROL_Operators();  // conditionals, loops and the execution stack
PsOperatorTable OPTYPE_Operators();     // types, attributes and conversions
PsOperatorTable OPMATH_Operators();     // arithmetic, relations and bits
PsOperatorTable OPVM_Operators();       // virtual memory
PsOperatorTable OPTOKEN_Operators();    // scanning, and the binary encodings
PsOperatorTable OPFILE_Operators();
PsOperatorTable OPFILTER_Operators();
PsOperatorTable OPMISC_Operators();

}  // namespace veltrip
