// Functions from PDF dictionaries and streams, and the view through which the function classes
// read those.
#pragma once

#include "function/function.h"
#include "function/uni_dict.h"
#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

struct PdfFunc {
  // Null for null. The function is kept on its object. A faulty one raises "invalidobject".
  static Ref<Function> New(PdfDictionary* object);
};

class PdfUniDict final : public UniDict {
  GCO_CLASS(PdfUniDict, UniDict);

 public:
  // The dictionary is borrowed.
  static Ref<PdfUniDict> New(PdfDictionary& dictionary) { return Make<PdfUniDict>(dictionary); }
  explicit PdfUniDict(PdfDictionary& dictionary) : dictionary_(dictionary) {}

  int GetInt(std::string_view key, int fallback) override;
  double GetNumber(std::string_view key, double fallback) override;
  std::vector<double> GetNumbers(std::string_view key) override;
  int Count(std::string_view key) override;
  Ref<UniDict> GetDictAt(std::string_view key, int index) override;
  Ref<FFs> GetStream() override;

 private:
  PdfDictionary& dictionary_;
};

}  // namespace veltrip
