/*
 * Renders XYZ by matching the source's white and black points to the dictionary's in PQR space,
 * then encoding through LMN to ABC, and at last through the RenderTable if there is one. The
 * constructor reads the matrices and samples the Encode procedures, but the RenderTable is only
 * fetched there. It is checked and unpacked by the first Render that needs it, and then kept. Its
 * own procedures run again for each colour.
 */
#include "ps/graphics/color/cie_crd.h"

#include "ps/graphics/color/ps_function.h"

namespace veltrip {
namespace {

constexpr int kTriple = std::tuple_size_v<CieColor>;

// A RenderTable is [NA NB NC table m T1 ... Tm].
constexpr size_t kOutputCountIndex = 4;
constexpr size_t kFirstProcedureIndex = 5;

// This runs in the initializer of `dict_`, ahead of the members that read the dictionary's other
// entries. The values read here are dropped: the calls are made for the errors they raise.
const PsDict& CheckRequiredKeys(const PsDict& dict) {
  // The type is checked before anything else, so a dictionary of another kind is a typecheck.
  if (!dict.Has("ColorRenderingType")) ERR_Raise(PSE::unregistered);
  dict.Get("ColorRenderingType").AsInt();
  if (!dict.Has("TransformPQR")) ERR_Raise(PSE::unregistered);
  CIE_ReadProcedures(dict, "TransformPQR", kTriple);
  return dict;
}

// The reverse order of a colour space's decoding: matrix, curves, then the clamp, so the results
// lie within the ranges by which LookUp scales them.
CieColor Encode(const CieMatrix& matrix, const CieCurves& curves, const CieColor& in) {
  CieColor values = matrix.Transform(in);
  curves.Apply(values);
  curves.Clamp(values);
  return values;
}

ColorGrid ReadRenderTable(std::span<const PsObject> table) {
  if (table.size() <= kOutputCountIndex) ERR_Raise(PSE::unregistered);
  const int n_outputs = SaturateCast<int>(table[kOutputCountIndex].AsNumber());
  const ColorModel model = DeviceModelOf(n_outputs);
  // The model is tested first, so a negative or huge count never reaches the sum. With 3 outputs
  // the array needs at least 5 + 3 = 8 elements.
  if ((model != ColorModel::kRgb && model != ColorModel::kCmyk) ||
      table.size() < kFirstProcedureIndex + n_outputs) {
    ERR_Raise(PSE::unregistered);
  }
  for (const PsObject& procedure : table.subspan(kFirstProcedureIndex, n_outputs))
    procedure.AsProcedure();
  return ColorGrid::Read(table, kTriple, n_outputs);
}

}  // namespace

CIE_CRD::CIE_CRD(PsiContext& ctx, const PsDict& dict)
    : ctx_(ctx),
      dict_(&CheckRequiredKeys(dict)),
      serial_(dict.Serial()),
      points_(CiePoints::Read(dict)),
      pqr_ranges_(CIE_ReadRanges(dict, "RangePQR", kTriple)),
      pqr_matrix_(CieMatrix::Read(dict, "MatrixPQR")),
      pqr_inverse_(pqr_matrix_.Inverse()),
      lmn_matrix_(CieMatrix::Read(dict, "MatrixLMN")),
      lmn_curves_(ctx, dict, "RangeLMN", "EncodeLMN", kTriple),
      abc_matrix_(CieMatrix::Read(dict, "MatrixABC")),
      abc_curves_(ctx, dict, "RangeABC", "EncodeABC", kTriple),
      table_array_(dict.Has("RenderTable") ? dict.Get("RenderTable") : PsObject()) {}

RgbColor CIE_CRD::Render(const CieColor& xyz, const CiePoints& source) {
  const CieColor abc =
      Encode(abc_matrix_, abc_curves_, Encode(lmn_matrix_, lmn_curves_, MatchPoints(xyz, source)));
  return table_array_.IsNull() ? abc : LookUp(abc);
}

CieColor CIE_CRD::MatchPoints(const CieColor& xyz, const CiePoints& source) const {
  const auto in_pqr = [this](const CiePoints& points) {
    return CiePoints{pqr_matrix_.Transform(points.white), pqr_matrix_.Transform(points.black)};
  };
  const CiePoints from = in_pqr(source);
  const CiePoints to = in_pqr(points_);
  CieColor pqr = pqr_matrix_.Transform(xyz);
  // Each component is mapped by the line that takes black to black and white to white. With both
  // blacks at 0 and whites of 0.8 and 1, a value of 0.4 becomes 0.5, and is then held within
  // RangePQR.
  for (size_t i = 0; i < pqr.size(); ++i) {
    pqr[i] = pqr_ranges_[i].Clamp(
        Interpolate(pqr[i], {from.black[i], from.white[i]}, {to.black[i], to.white[i]}));
  }
  return pqr_inverse_.Transform(pqr);
}

RgbColor CIE_CRD::LookUp(const CieColor& abc) {
  // If reading fails, `table_` stays empty and the next colour tries again.
  if (!table_) table_ = ReadRenderTable(table_array_.AsArray());
  CieColor position;
  for (size_t i = 0; i < abc.size(); ++i) position[i] = abc_curves_.Ranges()[i].Fraction(abc[i]);
  // Four slots suffice for both output counts that ReadRenderTable admits.
  CmykColor outputs = {};
  table_->Interpolate(position, outputs);
  for (int i = 0; i < table_->NOutputs(); ++i) {
    // Each procedure gets its own output as a fraction of 0..1 and replaces it with its result.
    outputs[i] = PSPROC_Call(ctx_, PsObject(table_array_.At(kFirstProcedureIndex + i)), outputs[i]);
  }
  return {outputs[0], outputs[1], outputs[2]};
}

}  // namespace veltrip
