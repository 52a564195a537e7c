// The families of graphics operators, for the system dictionary.
#pragma once

#include "ps/core/operator.h"

namespace veltrip {

PsOperatorTable OPMATRIX_Operators();
PsOperatorTable OPSTATE_Operators();
PsOperatorTable OPPAGE_Operators();
PsOperatorTable OPPATH_Operators();
PsOperatorTable OPPAINT_Operators();
PsOperatorTable OPTRANSPARENCY_Operators();
PsOperatorTable OPCOLOR_Operators();
PsOperatorTable OPHALFTONE_Operators();
PsOperatorTable OPSHADE_Operators();

}  // namespace veltrip
