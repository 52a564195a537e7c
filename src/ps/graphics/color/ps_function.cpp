/*
 * Runs PostScript procedures as numeric functions and lets the shared function builder read
 * PostScript dictionaries. Numbers cross the operand stack in PSPROC_Call, and PsProc wraps that
 * call for users that expect a Function. For a dictionary, PsUniDict answers the builder's lookups
 * key by key, and opens its sample data through PSDATA_OpenSource.
 */
#include "ps/graphics/color/ps_function.h"

#include "function/uni_func.h"
#include "ps/io/ps_file.h"
#include "stream/ffs_buf.h"

namespace veltrip {
namespace {

class PsUniDict final : public UniDict {
  GCO_CLASS(PsUniDict, UniDict);

 public:
  // Both arguments are held by reference, so the adapter is valid only while the dictionary lives.
  // PsFunction_New makes one just for the length of a single call.
  PsUniDict(PsiContext& ctx, const PsDict& dict) : ctx_(ctx), dict_(dict) {}

  int GetInt(std::string_view key, int fallback) override { return dict_.GetInt(key, fallback); }

  double GetNumber(std::string_view key, double fallback) override {
    return dict_.GetReal(key, static_cast<float>(fallback));
  }

  // A single number counts as an array of one.
  std::vector<double> GetNumbers(std::string_view key) override {
    const PsObject* value = dict_.Find(key);
    if (!value) return {};
    std::vector<double> numbers;
    for (const PsObject& element : value->IsNumber() ? std::span(value, 1) : value->AsArray()) {
      numbers.push_back(element.AsNumber());
    }
    return numbers;
  }

  int Count(std::string_view key) override {
    const auto array = dict_.GetArray(key);
    return array ? static_cast<int>(array->size()) : 0;
  }

  Ref<UniDict> GetDictAt(std::string_view key, int index) override {
    const PsObject* array = dict_.Find(key);
    return array ? Make<PsUniDict>(ctx_, array->At(index).AsDict()) : nullptr;
  }

  // An absent DataSource, or one given as an array of numbers, answers null and raises nothing.
  Ref<FFs> GetStream() override {
    const PsObject* source = dict_.Find("DataSource");
    return source && !source->IsArray() ? PSDATA_OpenSource(ctx_, *source) : nullptr;
  }

 private:
  PsiContext& ctx_;
  const PsDict& dict_;
};

}  // namespace

void PSPROC_Call(PsiContext& ctx, const PsObject& procedure, std::span<const double> in,
                 std::span<double> out) {
  for (const double value : in) ctx.operands.PushReal(value);
  ctx.exec.Execute(procedure);
  // The test comes before the decrement, so no outputs means no pops and the unsigned index never
  // wraps. For two outputs the top of the stack goes to out[1], then the next number to out[0].
  for (size_t i = out.size(); i-- > 0;) out[i] = ctx.operands.PopNumber();
}

double PSPROC_Call(PsiContext& ctx, const PsObject& procedure, double in) {
  double out = 0;
  PSPROC_Call(ctx, procedure, std::span(&in, 1), std::span(&out, 1));
  return out;
}

PsProc::PsProc(PsiContext& ctx, const PsObject& procedure, int n_inputs, int n_outputs)
    : Function(n_inputs, n_outputs), ctx_(ctx), procedure_(procedure) {
  if (!procedure.IsArray()) ERR_Raise(PSE::typecheck);
}

void PsProc::Compute(const double* in, double* out) {
  PSPROC_Call(ctx_, procedure_, std::span(in, NInput()), std::span(out, NOutput()));
}

Ref<Function> PsFunction_New(PsiContext& ctx, const PsObject& dict) {
  return UniFunc::New(*Make<PsUniDict>(ctx, dict.AsDict()));
}

Ref<FFs> PSDATA_OpenSource(PsiContext& ctx, const PsObject& source) {
  if (source.IsString()) return FFsBuf::New(source.AsString());
  // The file that is being executed keeps its position, because data written inline follows the
  // current point and a seek to 0 would lead back to the program's start.
  FFs& file = PSFILE_CheckRead(source.AsFile());
  // A reusable stream serves every shading and function that names it.
  if (file.IsRandom() && file.IsOpen() && &file != ctx.exec.CurrentFile().AsFile()) file.Seek(0);
  return &file;
}

}  // namespace veltrip
