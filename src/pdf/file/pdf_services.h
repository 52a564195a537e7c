// What a document needs from the drawing and form code that is built on top of it.
// The facade supplies these; a document opened without them has no XFA and no field fonts.
#pragma once

#include <string_view>

#include "runtime/object.h"
#include "stream/ffs.h"

namespace veltrip {

class Fnt;
class PdfDictionary;
class PdfDoc;

// The driver of a document's XFA form. The document owns it.
class PdfXfaDriver : public Generic {
  GCO_CLASS(PdfXfaDriver, Generic);

 public:
  // Whether the form needs no layout, so that the document's own pages are drawn.
  virtual bool IsStatic() const = 0;
  virtual void SetRendered(bool rendered) = 0;
  virtual int PageCount() const = 0;
  // Lays the form out into the pages' content.
  virtual void Render() = 0;

  // These two write content text to `out` and the resources it needs to `target`, and answer
  // whether they drew. The rich text comes as PdfString::GetData gives it.
  virtual bool RenderRichText(PdfDictionary& field, std::string_view rich_text, double border_width,
                              PdfDictionary& target, FFs& out) = 0;
  virtual bool RenderField(int page_index, PdfDictionary& field, PdfDictionary& target,
                           FFs& out) = 0;
};

// Where a layer marks the content that belongs to it.
class PdfMarkedContentSink {
 public:
  // `properties` is a name in the page's /Properties resources.
  virtual void BeginMarkedContent(std::string_view tag, std::string_view properties) = 0;
  virtual void EndMarkedContent() = 0;

 protected:
  ~PdfMarkedContentSink() = default;
};

class PdfServices {
 public:
  // The driver with the document's form loaded; null when there is no form or no script engine.
  virtual Ref<PdfXfaDriver> OpenXfa(PdfDoc& doc) const = 0;
  // A driver without a form, for rich text; null when there is no script engine.
  virtual Ref<PdfXfaDriver> NewXfa(PdfDoc& doc) const = 0;
  // The font of that name among the resources, or null.
  virtual Ref<Fnt> FindFont(PdfDictionary& resources, std::string_view name) const = 0;

 protected:
  ~PdfServices() = default;
};

}  // namespace veltrip
