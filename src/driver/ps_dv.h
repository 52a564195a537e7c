// The interface of a page driver: one operation for each request that paints or describes a page.
// `Handle` is the dispatcher; it refuses the requests that have no operation here.
#pragma once

#include "driver/dv_context.h"

namespace veltrip {

class PsDv : public PsiDriver {
  GCO_CLASS(PsDv, PsiDriver);

 public:
  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& context) final;

  virtual DvAnswer Open(DvCaps& caps) = 0;
  virtual DvAnswer Page(const DvPageArgs& args) = 0;
  virtual DvAnswer Close() = 0;
  virtual DvAnswer Clip(const DvClipArgs& args) = 0;
  virtual DvAnswer Line(const DvLineArgs& args) = 0;
  virtual DvAnswer Poly(const DvPolyArgs& args) = 0;

  // A driver overrides those of the following that its capabilities invite.
  virtual DvAnswer TilePattern(const DvTilePatternArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer Shade(DvShadeArgs&) { return DvAnswer::kRefused; }

  virtual DvAnswer Font(DvFontArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer Text(const DvTextArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer Char(DvCharArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer ConvertText(DvConvertTextArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer TextData(const DvTextDataArgs&) { return DvAnswer::kDone; }
  virtual DvAnswer CacheFont(const DvFontArgs&) { return DvAnswer::kDone; }
  virtual DvAnswer BeginChar(DvGlyphArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer EndChar(const DvGlyphArgs&) { return DvAnswer::kDone; }
  virtual DvAnswer GlyphMask(const DvGlyphMaskArgs&) { return DvAnswer::kRefused; }

  virtual DvAnswer ImgStr(const DvImageArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer ImgRow(const DvImgRowArgs&) { return DvAnswer::kDone; }
  virtual DvAnswer ImgEnd() { return DvAnswer::kDone; }
  virtual DvAnswer ImageObject(const DvImageArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer CompressedImage(const DvCompressedImageArgs&) { return DvAnswer::kRefused; }

  virtual DvAnswer BeginGroup(const DvGroupArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer EndGroup() { return DvAnswer::kDone; }
  virtual DvAnswer BeginSoftMask(const DvBeginSoftMaskArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer EndSoftMask(DvSoftMaskArgs&) { return DvAnswer::kRefused; }
  virtual DvAnswer SetSoftMask(const DvSoftMaskArgs&) { return DvAnswer::kDone; }
  virtual DvAnswer DiscardSoftMask(const DvSoftMaskArgs&) { return DvAnswer::kDone; }

  virtual DvAnswer Comment(const DvStringArgs&) { return DvAnswer::kDone; }

  // No request leads to these; the library's API calls them around each run of a page.
  virtual void EraseWhite() = 0;
  virtual void EraseClear() = 0;
  // Closes the groups, soft masks and pattern cells that the run left open, and gives the clip
  // back to the device.
  virtual void Unwind() {}

 protected:
  // The context of the request being served.
  DvContext& context() const { return *context_; }
  // Hears of each request before its operation runs.
  virtual void Receive(DvRequest /*request*/) {}

 private:
  DvAnswer Dispatch(DvRequest request, DvArgs* args);

  DvContext* context_ = nullptr;
};

}  // namespace veltrip
