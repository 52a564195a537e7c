// Matrices as PostScript operands, and the default matrix of the device and the page.
#pragma once

#include "geometry/matrix.h"
#include "ps/core/context.h"

namespace veltrip {

// Whether the object is an array of exactly six numbers, or of nulls where those are allowed.
bool PSMATRIX_IsMatrix(const PsObject& object, bool allow_nulls = false);
// Raises typecheck for anything but a matrix.
GxMatrix PSMATRIX_Get(const PsObject& object);
// Stores six reals into an array that is a matrix or holds nulls; rangecheck for any other.
void PSMATRIX_Put(PsiContext& ctx, const GxMatrix& matrix, const PsObject& array);
// A new array in the current VM.
PsObject PSMATRIX_New(PsiContext& ctx, const GxMatrix& matrix);
// A computed coordinate as a real; undefinedresult when it is too large for one.
PsObject PSMATRIX_Real(double value);

// Raises undefinedresult for a singular matrix.
GxMatrix PSMATRIX_Invert(const GxMatrix& matrix);
// The matrix turned in its own space; quarter turns are exact.
GxMatrix PSMATRIX_Rotate(double degrees, const GxMatrix& matrix);

GxMatrix PSMATRIX_Default(PsiContext& ctx);

}  // namespace veltrip
