// What the text and font code adds to systemdict.
#pragma once

#include "ps/core/operator.h"

namespace veltrip {

PsOperatorTable OPTEXT_Operators();

// Defines the encoding vectors; it must run in global VM.
void PSI_LoadEncodings(PsiContext& ctx);
// A native routine: pushes whether stand-ins for the driver's fonts use WinAnsiEncoding.
void PSI_WinAnsiFontsProc(PsiContext& ctx);

}  // namespace veltrip
