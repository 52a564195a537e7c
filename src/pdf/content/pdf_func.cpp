/*
 * Turns PDF dictionaries and streams into function objects, which stay attached to their source so
 * that later requests share one object. Calculator functions need the text of their stream, while
 * the other types are built from the dictionary view alone. The view answers lookups from the
 * borrowed dictionary and wraps nested dictionaries in further views.
 */
#include "pdf/content/pdf_func.h"

#include "function/calculator_function.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

Ref<Function> ReadFunction(PdfDictionary& object) {
  const Ref<PdfUniDict> view = PdfUniDict::New(object);
  if (object.GetInt("/FunctionType", -1) != static_cast<int>(FunctionType::kCalculator)) {
    return UniFunc::New(*view);
  }
  PdfStream* program = object.AsStream();
  // A calculator function whose object is not a stream ends up null and raises below, like a
  // program that yields no function.
  Ref<Function> function = program ? UniFunc4::New(*view, AsText(program->ReadAll())) : nullptr;
  if (!function) ERR_Raise(PDE::invalidobject);
  return function;
}

}  // namespace

Ref<Function> PdfFunc::New(PdfDictionary* object) {
  if (!object) return nullptr;
  if (auto* known = object->GetCompanion<Function>()) return known;
  Ref<Function> function = ReadFunction(*object);
  // Reached only if reading did not raise, so a faulty object gets no companion and is read again
  // next time.
  object->SetCompanion(function);
  return function;
}

int PdfUniDict::GetInt(std::string_view key, int fallback) {
  return dictionary_.GetInt(key, fallback);
}

double PdfUniDict::GetNumber(std::string_view key, double fallback) {
  return dictionary_.GetNumber(key, fallback);
}

std::vector<double> PdfUniDict::GetNumbers(std::string_view key) {
  PdfArray* array = dictionary_.GetArray(key);
  return array ? array->GetAllNumbers() : std::vector<double>();
}

int PdfUniDict::Count(std::string_view key) {
  const PdfArray* array = dictionary_.GetArray(key);
  return array ? array->Count() : 0;
}

Ref<UniDict> PdfUniDict::GetDictAt(std::string_view key, int index) {
  if (index >= Count(key)) ERR_Raise(Error::SyntaxError);
  PdfDictionary* element = dictionary_.GetArray(key)->GetDictionary(index);
  return element ? New(*element) : nullptr;
}

Ref<FFs> PdfUniDict::GetStream() {
  PdfStream* stream = dictionary_.AsStream();
  return stream ? stream->OpenRead() : nullptr;
}

}  // namespace veltrip
