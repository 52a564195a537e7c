// The driver of a document's XFA form. It hands the form to a machine of the script plug-in, which
// lays it out and draws pages, fields and rich text through a PdfXfaOut.
#pragma once

#include <memory>

#include "pdf/file/pdf_services.h"
#include "pdf/xfa/js_vm.h"
#include "pdf/xfa/pdf_xfa_out.h"
#include "stream/ffs_buf.h"

namespace veltrip {

class PdfXfa2 final : public PdfXfaDriver {
  GCO_CLASS(PdfXfa2, PdfXfaDriver);

 public:
  // A layout of more pages than this is taken for a fault. Every page of a layout is held from
  // the start, at about 4 KB before its content, so that this many stay well within what the
  // drawing of one page may use.
  static constexpr int kMaxPages = 10'000;

  // A driver without a form, for rich text. Null without the plug-in. The document is borrowed.
  static Ref<PdfXfa2> New(PdfDoc& doc);
  // With the document's form laid out. Null without a form or the plug-in, and with a warning for
  // a form that does not load, so that the document's own pages are drawn.
  static Ref<PdfXfa2> Open(PdfDoc& doc);

  // What the scripts printed goes to the standard output now.
  ~PdfXfa2() override;

  bool NeedsRendering() const { return dynamic_ || catalog_rendering_; }
  bool IsStatic() const override { return static_; }
  void SetRendered(bool rendered) override { rendered_ = rendered; }
  int PageCount() const override { return page_count_; }
  void Render() override;
  bool RenderRichText(PdfDictionary& field, std::string_view rich_text, double border_width,
                      PdfDictionary& target, FFs& out) override;
  bool RenderField(int page_index, PdfDictionary& field, PdfDictionary& target, FFs& out) override;

  PdfDoc& GetDoc() const { return doc_; }
  PdfXfaOut& GetOutput() const { return *output_; }

 private:
  PdfXfa2(PdfDoc& doc, std::unique_ptr<JsVM> machine, Ref<FFsBuf> console);

  bool LoadAndLayOut(Ref<FFs> packets);
  bool RunOnField(const char* script, std::string_view input, PdfDictionary& target, FFs& out);

  PdfDoc& doc_;
  std::unique_ptr<JsVM> machine_;
  Ref<FFsBuf> console_;
  Ref<PdfXfaOut> output_;
  bool catalog_rendering_ = false;
  bool dynamic_ = false;
  bool static_ = false;
  bool rendered_ = false;
  int page_count_ = 0;
};

// The <draw> element that tells a script which field to draw, and where; empty for a field without
// a name.
std::string XFA_DescribeField(PdfDictionary& field, int page_index, double border_width);

}  // namespace veltrip
