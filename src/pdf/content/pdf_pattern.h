// The base of the two kinds of PDF pattern, and the kind that paints a shading.
// A pattern is kept on its object, so it holds nothing that belongs to one fill.
#pragma once

#include "pdf/content/pdi.h"
#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

class PdfDraw;

// One use of a pattern.
struct PatternFill {
  PdfDraw& draw;
  const Pth& path;  // in device space, and not empty
  FillRule rule;
  GxMatrix to_device;     // from pattern space; invertible
  const Clr* underlying;  // the colour of an uncoloured pattern, or null
  bool unclipped;         // for a device that repeats a cell: no clip and no transparency apply
};

class PdfPattern : public Generic {
  GCO_CLASS(PdfPattern, Generic);

 public:
  // By /PatternType; another type raises "invalidobject". Null for a shading pattern without a
  // usable shading. The dictionary is borrowed.
  static Ref<PdfPattern> NewByType(PdfDictionary& dictionary);

  // From pattern space to the space in which the selecting stream began.
  const GxMatrix& GetMatrix() const { return matrix_; }

  virtual void FillPath(const PatternFill& fill) = 0;

 protected:
  explicit PdfPattern(PdfDictionary& dictionary);

  // Sets the interface up for painting in pattern space within the path, and hands `paint` the
  // area to cover. Nothing happens when no part of the path can be seen.
  static void PaintInPatternSpace(const PatternFill& fill, FunctionRef<void(const GxRect&)> paint);

 private:
  GxMatrix matrix_;
};

class PdfShadePat final : public PdfPattern {
  GCO_CLASS(PdfShadePat, PdfPattern);

 public:
  static Ref<PdfShadePat> New(PdfDictionary& dictionary);

  Ref<PdfShade> GetShading() const;
  void FillPath(const PatternFill& fill) override;

 private:
  PdfShadePat(PdfDictionary& dictionary, PdfDictionary& shading)
      : PdfPattern(dictionary), shading_(shading) {}

  PdfDictionary& shading_;
};

}  // namespace veltrip
