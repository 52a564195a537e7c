// Lays an XFA form out without the script plug-in, and draws its pages on a PDi. It binds data,
// repeats subforms and flows them over pages, but runs no scripts.
#pragma once

#include "pdf/xfa/xfa_painter.h"
#include "xml/xml.h"

namespace veltrip {

class PdfDoc;

class PdfXfa final : public Generic {
  GCO_CLASS(PdfXfa, Generic);

 public:
  // Null unless the document has a form that parses, with a template, a subform and data.
  static Ref<PdfXfa> New(PdfDoc& doc);

  // Whether the catalog or the form's configuration asks for the layout to replace the pages.
  bool NeedsRendering() const { return needs_rendering_; }
  // Whether the configuration says nothing of dynamic rendering.
  bool IsStatic() const { return is_static_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Leaves out everything but the values of fields. Answers the previous setting.
  bool SetFieldsOnly(bool fields_only) { return std::exchange(fields_only_, fields_only); }

  // A page that the form does not have draws nothing.
  void DrawPage(PdfXfaHost& host, int index, double page_height);
  void DrawPageOn(PDi& pdi, int index, double page_height);

 private:
  PdfXfa(Ref<Xml> form, XmlNode& root, XmlNode& data)
      : form_(std::move(form)), root_(root), data_(data) {}

  void WrapSubforms();
  void LayOut();
  void ReadRenderingMode(PdfDoc& doc);
  void Draw(XfaCanvas& canvas, int index);

  Ref<Xml> form_;
  XmlNode& root_;  // the template's outermost subform
  XmlNode& data_;
  XfaRect content_area_ = {};
  std::vector<XmlNode*> pages_;
  bool needs_rendering_ = false;
  bool is_static_ = false;
  bool fields_only_ = false;
};

}  // namespace veltrip
