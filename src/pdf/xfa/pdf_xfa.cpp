/*
 * Turns the parsed template into pages by editing its tree in place, then paints them through an
 * XfaPainter. New depends on its order of steps: wrapping comes first so that layout finds one
 * flowing subform, and layout leaves in pages_ the subforms that the drawing calls index. Those
 * pointers, like root_ and data_, point into the tree that form_ holds.
 */
#include "pdf/xfa/pdf_xfa.h"

#include "pdf/file/pdf_doc.h"
#include "pdf/xfa/xfa_binding.h"
#include "pdf/xfa/xfa_flow.h"
#include "pdf/xfa/xfa_packets.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

XmlNode* XfaPrefixedChild(XmlNode* parent, std::string_view name) {
  return parent ? parent->FindChild(nullptr, name, "xfa", /*deep=*/false) : nullptr;
}

}  // namespace

Ref<PdfXfa> PdfXfa::New(PdfDoc& doc) {
  const Ref<FFs> packets = PdfXfa_OpenPackets(doc);
  const Ref<Xml> form = packets ? Xml::Parse(*packets) : nullptr;
  XmlNode* top = form ? form->GetDocumentElement() : nullptr;
  XmlNode* root = top ? top->FindPath("template/subform") : nullptr;
  XmlNode* data = XfaPrefixedChild(XfaPrefixedChild(top, "datasets"), "data");
  if (!root || !data) return nullptr;
  Ref<PdfXfa> xfa = Make<PdfXfa>(form, *root, *data);
  xfa->WrapSubforms();
  xfa->LayOut();
  xfa->ReadRenderingMode(doc);
  return xfa;
}

// Several subforms at the top flow as one.
void PdfXfa::WrapSubforms() {
  XmlNode* first = XFA_Child(&root_, "subform");
  if (!first || !root_.FindChildNamed(first, "subform")) return;
  Ref<XmlNode> wrapper = XmlNode::NewElement(form_.get(), "subform", {});
  wrapper->SetAttribute("name", "wrapper");
  wrapper->SetAttribute("layout", XFA_Attribute(first, "layout"));
  for (XmlNode* next = first; next;) {
    // The next sibling is taken before RemoveChild unlinks this one. A pageSet stays directly
    // under root_, where Draw looks for it.
    XmlNode& child = *std::exchange(next, next->GetNext());
    if (!XFA_IsNamed(child, "pageSet")) wrapper->AppendChild(root_.RemoveChild(child));
  }
  root_.AppendChild(std::move(wrapper));
}

void PdfXfa::LayOut() {
  if (XmlNode* area = root_.FindDescendant("contentArea")) {
    content_area_ = XfaElement::Read(*area).rect;
  }
  XmlNode* first = XFA_Child(&root_, "subform");
  XmlNode* record = data_.FindDescendant(XFA_Attribute(&root_, "name"));
  // Repeats are made before the flow, because the copies add to what has to be divided over pages.
  if (first && record) XFA_ExpandRepetition(*first, *record);
  XFA_FlowPages(root_, content_area_.h);
  // Each search resumes after the page found last, so pages_ keeps the order of the tree.
  for (XmlNode* page = nullptr; (page = root_.FindChildNamed(page, "subform"));) {
    pages_.push_back(page);
  }
}

void PdfXfa::ReadRenderingMode(PdfDoc& doc) {
  const XmlNode* mode =
      form_->GetDocumentElement()->FindPath("config/acrobat/acrobat7/dynamicRender");
  // A dynamicRender element with a text other than "required" makes the form neither static nor,
  // by itself, in need of rendering.
  is_static_ = mode == nullptr;
  needs_rendering_ = doc.GetCatalog()->GetBool("/NeedsRendering", false) ||
                     EqualsIgnoreCase(XFA_FirstText(mode).value_or(""), "required");
}

void PdfXfa::DrawPage(PdfXfaHost& host, int index, double page_height) {
  XfaCanvas canvas(host.GetPDi(index, page_height), page_height, &host);
  Draw(canvas, index);
}

void PdfXfa::DrawPageOn(PDi& pdi, int index, double page_height) {
  XfaCanvas canvas(pdi, page_height, nullptr);
  Draw(canvas, index);
}

void PdfXfa::Draw(XfaCanvas& canvas, int index) {
  if (index < 0 || index >= PageCount()) return;
  XfaPainter painter(canvas, data_, fields_only_);
  // The same pageArea lies under every page, and is painted first so that the page's own content
  // covers it.
  if (XmlNode* master = root_.FindPath("pageSet/pageArea")) painter.DrawContainer(*master, {});
  painter.DrawContainer(*pages_[index], {content_area_.x, content_area_.y});
}

}  // namespace veltrip
