// Several complete PDF files in one stream, presented as one document with all their pages.
// Questions about anything but pages are answered for the first file.
#pragma once

#include <vector>

#include "pdf/pdf.h"

namespace veltrip {

class PdfMulti final : public Pdf {
  GCO_CLASS(PdfMulti, Pdf);

 public:
  explicit PdfMulti(std::vector<Ref<PdfDoc>> files);
  ~PdfMulti() override;

  // Takes the files up to the first that fails to open. One alone gives a plain Pdf, none null.
  static Ref<Pdf> Open(Ref<FFs> stream);
  static Ref<Pdf> OpenFile(const std::string& path);

  int GetPageCount() override { return page_ends_.back(); }
  // Raises RangeCheck outside the pages.
  PdfPage* GetPage(int page) override;
  void DrawPage(int page, Dv& device) override;
  int32_t SecurityQuery(PdfSecurityQuery query, std::string_view password = {}) override;

 private:
  static void FillTables(MethodTables& tables);

  std::vector<Ref<PdfDoc>> files_;
  std::vector<int> page_ends_;  // the number of pages up to and including each file
};

}  // namespace veltrip
