// The two kinds of pattern dictionary, ready to paint. Each paints in the graphics state that
// `makepattern` stored in it, within the clip and with the transparency of the fill.
#pragma once

#include <optional>

#include "color/clr_pat.h"
#include "ps/graphics/graphics.h"

namespace veltrip {

// The colour in which an uncoloured pattern is painted.
struct PatternInk {
  const Clr* color = nullptr;
  PsObject space;  // the operand that its space was made from
};

class PsPattern : public Generic {
  GCO_CLASS(PsPattern, Generic);

 public:
  // Made on first use, and then kept with the dictionary.
  static Ref<PsPattern> FromDict(PsiContext& ctx, PsDict& dict);

  const PsObject& GetDictionary() const { return dictionary_; }

  virtual void Paint(const PatternInk& ink, const Pth& path, FillRule rule) = 0;
  // For a device that repeats a cell: the cells that meet the path, opaque and unclipped.
  virtual void PaintCell(const PatternInk& ink, const Pth& path);
  virtual std::optional<PdfTileInfo> GetTileInfo() { return std::nullopt; }
  virtual ShaderSpec* GetShadingSpec() const { return nullptr; }

 protected:
  PsPattern(PsiContext& ctx, const PsDict& dict);

  PsiContext& Context() const { return ctx_; }
  const GxBlock& OwnState() const { return GxState::Of(implementation_); }
  // Makes that state current, but for what belongs to the fill. Call it inside a GsaveScope.
  void EnterOwnState() const;

 private:
  PsiContext& ctx_;
  PsObject dictionary_;
  PsObject implementation_;
};

}  // namespace veltrip
