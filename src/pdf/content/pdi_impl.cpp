/*
 * Builds the compound drawing operations from simple ones through virtual calls, so a subclass
 * that overrides the simple ones gets the compound ones as well.
 */
#include "pdf/content/pdi_impl.h"

#include "pdf/content/pdf_pattern.h"
#include "pdf/file/pdf_layer.h"

namespace veltrip {

void PDiImpl::Rectangle(double x, double y, double width, double height) {
  MoveTo({x, y});
  LineTo({x + width, y});
  LineTo({x + width, y + height});
  LineTo({x, y + height});
  ClosePath();
}

void PDiImpl::CloseStroke() {
  ClosePath();
  Stroke();
}

void PDiImpl::FillStroke(FillRule rule) {
  Fill(rule);
  Stroke();
}

void PDiImpl::CloseFillStroke(FillRule rule) {
  ClosePath();
  FillStroke(rule);
}

void PDiImpl::SetColor(std::span<const double> values, PaintTarget target) {
  SetColorN(values, {}, nullptr, target);
}

void PDiImpl::SetColorN(std::span<const double>, std::string_view, Ref<PdfPattern>, PaintTarget) {}

void PDiImpl::MoveTextSetLeading(GxPoint offset) {
  // Leading is positive downwards: an offset of (0, -12) sets a leading of 12, and a later
  // NextLine repeats the same step.
  SetLeading(-offset.y);
  MoveText(offset);
}

void PDiImpl::NextLineShow(std::string_view text) {
  NextLine();
  ShowText(text);
}

void PDiImpl::SpacingNextLineShow(std::string_view text, double word_spacing, double char_spacing) {
  SetWordSpacing(word_spacing);
  SetCharSpacing(char_spacing);
  NextLineShow(text);
}

// The flag alone decides; the name and the layer are not looked at.
bool PDiImpl::OCVisible(std::string_view, uint32_t flags, PdfLayer*) {
  return (flags & kPdfLayerVisible) != 0;
}

}  // namespace veltrip
