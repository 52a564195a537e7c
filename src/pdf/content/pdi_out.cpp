/*
 * Turns drawing calls into PDF content-stream text. PDF puts operands before their operator, so
 * each method first writes numbers, names or strings and then ends the line through Operator.
 * Numbers go through WriteNumber, which chooses how many decimals they get, and strings through
 * String, which escapes them. The stream is the shared output, so the order of calls is the order
 * of the text. SetMatrix also needs the matrix it wrote last, because PDF can only multiply
 * matrices and not replace them.
 */
#include "pdf/content/pdi_out.h"

#include <algorithm>
#include <cmath>

#include "pdf/content/pdf_pattern.h"
#include "pdf/object/pdf_item.h"
#include "pdf/object/pdf_writer.h"

namespace veltrip {
namespace {

constexpr int kDecimals = 4;
constexpr int kCoordinateDecimals = 3;
// Small numbers get more decimals than the fixed ones, so that a matrix that scales a page down
// to its own units is not rounded away.
constexpr int kLeastSignificantDigits = 4;
// Limits the digits of numbers so small that they would otherwise need a very long fraction.
constexpr int kMostDecimals = 12;

// The two strings run in parallel: the byte at one index is written as a backslash and the letter
// at the same index, so newline, at index 2, becomes n. A change to one needs the same change to
// the other.
constexpr std::string_view kEscapedBytes = "\b\t\n\f\r()\\";
constexpr std::string_view kEscapeLetters = "btnfr()\\";

void WriteNumber(FFs& stream, double value, int decimals) {
  const double magnitude = std::fabs(value);
  // Zero is left out because it has no logarithm, and numbers from 1 up keep the given decimals.
  // For 0.00123456 the logarithm rounds down to -3, which makes 2 leading zeros and 2 + 4 = 6
  // decimals: 0.001235 in place of 0.0012.
  if (magnitude > 0 && magnitude < 1) {
    const int leading_zeros = -static_cast<int>(std::floor(std::log10(magnitude))) - 1;
    decimals = std::clamp(leading_zeros + kLeastSignificantDigits, decimals, kMostDecimals);
  }
  PDF_WriteNumber(stream, value, decimals);
}

std::string_view ByTarget(PaintTarget target, std::string_view fill, std::string_view stroke) {
  // PDF names most colour operators in pairs, lower case for filling and upper case for stroking.
  return target == PaintTarget::kFill ? fill : stroke;
}

}  // namespace

void PDiOut::RestoreForObject() { rt_Failure_Exit("ucgtfh"); }

void PDiOut::ClipWithPath(FillRule, const Pth*) { rt_Failure_Exit("unimplemented"); }

void PDiOut::SetMatrix(const GxMatrix& matrix) {
  // Undoes the last matrix before applying the new one: going from a scale by 2 to a scale by 3
  // writes 0.5 and then 3, and 2 * 0.5 * 3 = 3. So matrix_ may be replaced only after it has been
  // used.
  Concat(matrix_.Inverse());
  Concat(matrix);
  matrix_ = matrix;
}

void PDiOut::SetDash(std::span<const double> lengths, double phase) {
  stream_->PutString("[");
  // No lengths give an empty array, which is PDF's way to ask for a solid line.
  Numbers(lengths);
  stream_->PutString("]");
  Write(phase, "d");
}

void PDiOut::SetGray(double gray, PaintTarget target) { Write(gray, ByTarget(target, "g", "G")); }

void PDiOut::SetRGB(std::span<const double, 3> rgb, PaintTarget target) {
  Write(rgb, ByTarget(target, "rg", "RG"));
}

void PDiOut::SetCMYK(std::span<const double, 4> cmyk, PaintTarget target) {
  Write(cmyk, ByTarget(target, "k", "K"));
}

void PDiOut::SetColorSpace(std::string_view name, Ref<Clr>, PaintTarget target) {
  Invoke(name, ByTarget(target, "cs", "CS"));
}

void PDiOut::SetColor(std::span<const double> values, PaintTarget target) {
  // Overridden although SetColorN could do the work, so that sc and scn stay distinct in the
  // output.
  Write(values, ByTarget(target, "sc", "SC"));
}

void PDiOut::SetColorN(std::span<const double> values, std::string_view pattern_name,
                       Ref<PdfPattern>, PaintTarget target) {
  // The colour values come before the pattern's name, as the operator expects for a pattern that
  // takes its colour from outside.
  Numbers(values);
  if (!pattern_name.empty()) PDF_WriteName(*stream_, pattern_name);
  Operator(ByTarget(target, "scn", "SCN"));
}

void PDiOut::SetRenderingIntent(RenderingIntent intent) { Invoke(GxAttr_IntentName(intent), "ri"); }

void PDiOut::CurveTo(std::span<const GxPoint> points, CurveKind kind) {
  // Indexed by CurveKind, so the order must match that enum. The operator c takes three points, v
  // and y take two.
  constexpr std::string_view kOperators[] = {"c", "v", "y"};
  for (const GxPoint point : points) Coordinates({point.x, point.y});
  Operator(kOperators[static_cast<size_t>(kind)]);
}

void PDiOut::Rectangle(double x, double y, double width, double height) {
  WriteCoordinates({x, y, width, height}, "re");
}

void PDiOut::SetFont(std::string_view name, Ref<Fnt>, double size) {
  PDF_WriteName(*stream_, name);
  Write(size, "Tf");
}

bool PDiOut::SetCharWidth(GxPoint width) {
  WriteCoordinates({width.x, width.y}, "d0");
  return true;
}

bool PDiOut::SetCacheDevice(GxPoint width, const GxRect& box) {
  WriteCoordinates({width.x, width.y, box.x0, box.y0, box.x1, box.y1}, "d1");
  return true;
}

void PDiOut::BeginEndText(Bracket bracket) { Operator(bracket == Bracket::kBegin ? "BT" : "ET"); }

void PDiOut::ShowText(std::string_view text) {
  String(text);
  Operator("Tj");
}

void PDiOut::NextLineShow(std::string_view text) {
  String(text);
  Operator("'");
}

void PDiOut::SpacingNextLineShow(std::string_view text, double word_spacing, double char_spacing) {
  Coordinates({word_spacing, char_spacing});
  String(text);
  Operator("\"");
}

void PDiOut::ShowTextArray(std::span<const TextArrayItem> items) {
  stream_->PutString("[");
  for (const TextArrayItem& item : items) {
    if (item.text) {
      String(*item.text);
    } else {
      WriteNumber(*stream_, item.adjustment, kDecimals);
    }
  }
  // The closing bracket is part of the operator's text, so the array ends on the same line.
  Operator("]TJ");
}

void PDiOut::Compatibility(Bracket bracket) { Operator(bracket == Bracket::kBegin ? "BX" : "EX"); }

void PDiOut::BeginMarkedContent(std::string_view tag, PdfItem* properties,
                                std::string_view resource) {
  PDF_WriteName(*stream_, tag);
  // Properties writes the operand before its answer selects the operator: BDC takes properties,
  // BMC takes none.
  Operator(Properties(properties, resource) ? "BDC" : "BMC");
}

void PDiOut::MarkPoint(std::string_view tag, PdfItem* properties, std::string_view resource) {
  PDF_WriteName(*stream_, tag);
  Operator(Properties(properties, resource) ? "DP" : "MP");
}

// Properties that came from the resources keep their name: written out in place, their indirect
// references could not be read back from content, and a layer would lose its identity.
bool PDiOut::Properties(PdfItem* properties, std::string_view resource) {
  if (!properties) return false;
  if (resource.empty()) {
    properties->WriteBody(*stream_);
  } else {
    PDF_WriteName(*stream_, resource);
  }
  return true;
}

void PDiOut::Operator(std::string_view name) {
  stream_->PutString(name);
  stream_->PutString("\n");
}

void PDiOut::Operator(std::string_view name, FillRule rule) {
  stream_->PutString(name);
  // The name is written without a line end, and this call adds the star, if there is one, and the
  // newline: W with the even-odd rule becomes W*.
  Operator(rule == FillRule::kEvenOdd ? "*" : "");
}

void PDiOut::Numbers(std::span<const double> values) {
  for (const double value : values) WriteNumber(*stream_, value, kDecimals);
}

void PDiOut::Coordinates(std::initializer_list<double> values) {
  for (const double value : values) WriteNumber(*stream_, value, kCoordinateDecimals);
}

void PDiOut::String(std::string_view text) {
  std::string literal = "(";
  for (const char byte : text) {
    const size_t escape = kEscapedBytes.find(byte);
    // Parentheses and backslashes would upset the string's limits, and a bare carriage return
    // would be read back as a newline. Other bytes, including those above 127, are written as they
    // are.
    if (escape != std::string_view::npos) literal += '\\';
    literal += escape == std::string_view::npos ? byte : kEscapeLetters[escape];
  }
  stream_->PutString(literal += ')');
}

// The span covers just the parameter, which lives until the inner call returns.
void PDiOut::Write(double value, std::string_view name) { Write(std::span(&value, 1), name); }

void PDiOut::Write(std::span<const double> values, std::string_view name) {
  Numbers(values);
  Operator(name);
}

void PDiOut::WriteCoordinates(std::initializer_list<double> values, std::string_view name) {
  Coordinates(values);
  Operator(name);
}

bool PDiOut::Invoke(std::string_view resource, std::string_view name) {
  PDF_WriteName(*stream_, resource);
  Operator(name);
  return true;
}

}  // namespace veltrip
