/*
 * Converts matrices between PostScript arrays and the geometry type, and builds the default matrix
 * from the device and the page. The default starts from the driver's resolution or own matrix,
 * then takes in the page's offset, scale, rotation and origin, in that order. Failures are raised
 * as PostScript errors.
 */
#include "ps/graphics/ps_matrix.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ps/graphics/graphics.h"

namespace veltrip {
namespace {

constexpr size_t kMatrixLength = 6;
constexpr double kPointsPerInch = 72;
constexpr double kQuarterTurn = 90;

// A driver's own matrix wins. Otherwise 72 units make an inch, and a known height turns the y axis
// over: at 144 dpi and a height of 1000, y = 72 lands on 1000 - 144 = 856.
GxMatrix DeviceMatrix(const DvCaps& caps, const GxBlock& block) {
  if (caps.use_clmatrix) return caps.clmatrix;
  const double x_scale = block.x_resolution / kPointsPerInch;
  const double y_scale = block.y_resolution / kPointsPerInch;
  if (caps.dev_height == 0) return GxMatrix::Scaling(x_scale, y_scale);
  return {x_scale, 0, 0, -y_scale, 0, static_cast<double>(caps.dev_height)};
}

// A band's offset is a whole number of pixels that has been turned into points and back.
double UndoRounding(double pixels) {
  // Only a value close to a whole number is moved; a truly fractional offset stays as it is.
  const double whole = std::round(pixels);
  return NearlyEqual(pixels, whole) ? whole : pixels;
}

}  // namespace

bool PSMATRIX_IsMatrix(const PsObject& object, bool allow_nulls) {
  if (!object.IsArray() || object.Length() != kMatrixLength) return false;
  return std::ranges::all_of(object.AsArray(), [&](const PsObject& element) {
    return element.IsNumber() || (allow_nulls && element.IsNull());
  });
}

GxMatrix PSMATRIX_Get(const PsObject& object) {
  if (object.AsArray().size() != kMatrixLength) ERR_Raise(PSE::typecheck);
  std::array<float, kMatrixLength> values{};
  object.GetNumbers(values);
  return GxMatrix::FromFloats(values);
}

void PSMATRIX_Put(PsiContext& ctx, const GxMatrix& matrix, const PsObject& array) {
  if (!PSMATRIX_IsMatrix(array, true)) ERR_Raise(PSE::rangecheck);
  std::array<PsObject, kMatrixLength> elements;
  // All six are converted before the store, so a coordinate that is too large raises an error with
  // the array untouched.
  std::ranges::transform(matrix.ToDoubles(), elements.begin(), PSMATRIX_Real);
  ctx.vm.PutInterval(array, 0, elements);
}

PsObject PSMATRIX_New(PsiContext& ctx, const GxMatrix& matrix) {
  return ctx.vm.NewRealArray(matrix.ToFloats());
}

PsObject PSMATRIX_Real(double value) {
  // Adding zero turns a negative zero into the one that a program expects to print.
  const PsObject real = PsObject::Real(value + 0.0);
  // The test reads the value back from the object, since a finite double may be too large for a
  // real.
  if (!std::isfinite(real.AsNumber())) ERR_Raise(PSE::undefinedresult);
  return real;
}

GxMatrix PSMATRIX_Invert(const GxMatrix& matrix) {
  const std::optional<GxMatrix> inverse = matrix.TryInverse();
  if (!inverse) ERR_Raise(PSE::undefinedresult);
  return *inverse;
}

GxMatrix PSMATRIX_Rotate(double degrees, const GxMatrix& matrix) {
  static constexpr GxMatrix kQuarterTurns[] = {
      {1, 0, 0, 1, 0, 0}, {0, 1, -1, 0, 0, 0}, {-1, 0, 0, -1, 0, 0}, {0, -1, 1, 0, 0, 0}};
  if (std::fmod(degrees, kQuarterTurn) != 0) return GxMatrix::Rotation(degrees) * matrix;
  // The remainder is taken before the cast, so a huge angle still fits an int. Masking then
  // handles negative turns: -90 gives -1, and -1 & 3 is 3, the entry for 270 degrees.
  const int turns = static_cast<int>(std::fmod(degrees / kQuarterTurn, 4));
  return kQuarterTurns[turns & 3] * matrix;
}

GxMatrix PSMATRIX_Default(PsiContext& ctx) {
  const PsiPageTransform& page = ctx.page;
  PsGraphics& graphics = PSGX(ctx);
  GxMatrix matrix = DeviceMatrix(ctx.device.caps, graphics.Block());
  const GxPoint offset = matrix.Transform(page.offset);
  matrix = matrix.WithOrigin({UndoRounding(offset.x), UndoRounding(offset.y)});
  // The scale and the turn multiply from the left, in the page's own space, so they leave the
  // device origin set above in place. A scale with a zero side is ignored, as it would make the
  // matrix singular.
  if (page.scale.x != 0 && page.scale.y != 0) {
    matrix = GxMatrix::Scaling(page.scale.x, page.scale.y) * matrix;
  }
  matrix = PSMATRIX_Rotate(page.rotation, matrix);
  // The page's own origin comes before the one from the comments.
  const GxPoint origin = page.origin.value_or(graphics.comment_origin.value_or(GxPoint{}));
  matrix.Translate(-origin.x, -origin.y);
  return matrix;
}

}  // namespace veltrip
