// The text driver draws nothing and prints every request with its arguments. An interpreter that is
// given no driver gets this one; its capabilities are those of the device defaults file.
#pragma once

#include <cstdint>

#include "driver/dv_context.h"
#include "stream/ffs.h"

namespace veltrip {

class PsDvText final : public PsiDriver {
  GCO_CLASS(PsDvText, PsiDriver);

 public:
  // Prints to standard output, unless it is given a stream.
  static Ref<PsDvText> New(Ref<FFs> output = nullptr);

  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& context) override;

 private:
  explicit PsDvText(Ref<FFs> output) : output_(std::move(output)) {}

  // For the requests that always succeed.
  void Describe(DvRequest request, DvArgs* args);
  void Page(const DvPageArgs& page);
  void ColorTable(const DvColorArgs& table);
  void Clip(const DvClipArgs& clip);
  void Line(const DvLineArgs& line);
  void Poly(const DvPolyArgs& poly);
  DvAnswer Font(DvFontArgs& font);
  DvAnswer SetFont(const DvFontArgs& font);
  void Text(const DvTextArgs& text);
  DvAnswer Char(DvCharArgs& character);
  void TextData(const DvTextDataArgs& data);
  void ImageStart(const DvImageArgs& image);
  void ImageRow(const DvImgRowArgs& row);
  void LayerEnter(DvLayerArgs& layer);
  void BeginGroup(const DvGroupArgs& group);
  void BeginSoftMask(const DvBeginSoftMaskArgs& mask);
  void EndSoftMask(DvSoftMaskArgs& mask);

  std::string DescribeColor(const DvColor& color) const;
  void PrintColor(const DvColor& color);
  void PrintPaint(const DvColor& color, float alpha);
  void PrintPoints(const char* indent, const IntPath& path);
  void PrintColorSpace(const Clr* space);
  template <typename... Arguments>
  void PrintLine(const char* format, const Arguments&... arguments);

  Ref<FFs> output_;
  DvContext* context_ = nullptr;  // of the request being served
  DvImageKind image_kind_ = DvImageKind::kColor;
  int32_t masks_made_ = 0;
};

}  // namespace veltrip
