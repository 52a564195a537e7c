/*
 * Writes each request it knows as readable text to an output stream and draws nothing. Handle is
 * the entry point: it stores the context, lets Font and Char give their own answers, and sends the
 * rest through Describe. The printing methods read the capabilities and graphics state through
 * that stored context, so they may run only within Handle. Two things carry over between requests:
 * the kind of the last image started, which decides how its rows are read, and the count of soft
 * masks handed out.
 */
#include "driver/text_driver.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "driver/request_text.h"
#include "stream/ffs_std.h"
#include "stream/services.h"

namespace veltrip {
namespace {

// The requests that print a fixed line.
constexpr std::pair<DvRequest, const char*> kPlainLines[] = {
    {DvRequest::kOpen, "DvOpen  :"},
    {DvRequest::kClose, "DvClose :"},
    {DvRequest::kImgEnd, "DvImgEnd:"},
    {DvRequest::kShade, "*********** SHADE ***********"},
    {DvRequest::kBeginFineText, "DvBeginFineText"},
    {DvRequest::kEndFineText, "DvEndFineText"},
    {DvRequest::kBeginText, "DvBeginText"},
    {DvRequest::kEndText, "DvEndText"},
    {DvRequest::kEndXpcGroup, "DvEndXpcGroup"},
};

// A soft mask is nothing but its number here.
class NumberedMask final : public Generic {
  GCO_CLASS(NumberedMask, Generic);

 public:
  explicit NumberedMask(int32_t number) : number_(number) {}

  // As it is printed.
  static const void* Handle(const DvArgs* args) {
    // A null mask, or one of another class, prints as number 0.
    const auto* mask = Cast<NumberedMask>(static_cast<const DvSoftMaskArgs*>(args)->mask);
    // The number is turned into a pointer value only to suit the %p format; it must never be
    // dereferenced.
    return std::bit_cast<const void*>(static_cast<intptr_t>(mask ? mask->number_ : 0));
  }

 private:
  int32_t number_ = 0;
};

// The cast is unchecked, so Args must be the type that belongs to the request being handled.
template <typename Args>
Args& As(DvArgs* args) {
  return *static_cast<Args*>(args);
}

const char* RuleName(FillRule rule) {
  return rule == FillRule::kEvenOdd ? "EVEN ODD" : "NON ZERO WIND";
}

const char* VisibilityName(bool visible) { return visible ? "visible" : "invisible"; }

std::string DescribeBox(const GxRect& box) {
  return Format("bbox %g %g %g %g", box.x0, box.y0, box.x1, box.y1);
}

}  // namespace

// Adds the line end itself, so formats carry none of their own. Text from outside goes in as an
// argument and not as the format, where a percent sign would be taken for a directive.
template <typename... Arguments>
void PsDvText::PrintLine(const char* format, const Arguments&... arguments) {
  FFS_printf(*output_, format, arguments...);
  output_->PutC('\n');
}

// Without an output the text goes to standard output.
Ref<PsDvText> PsDvText::New(Ref<FFs> output) {
  if (!output) output = FFsStd::Stdout();
  return Make<PsDvText>(std::move(output));
}

DvAnswer PsDvText::Handle(DvRequest request, DvArgs* args, DvContext& context) {
  // Set again for every request, since the describing methods take no context of their own.
  context_ = &context;
  if (request == DvRequest::kFont) return Font(As<DvFontArgs>(args));
  if (request == DvRequest::kChar) return Char(As<DvCharArgs>(args));
  Describe(request, args);
  // Flushed after the close line is printed, so that this line is written out too.
  if (request == DvRequest::kClose) output_->Flush();
  // Fine text is refused although its line has been printed. Everything else that gets here counts
  // as done, including requests that Describe prints nothing for.
  return request == DvRequest::kBeginFineText ? DvAnswer::kRefused : DvAnswer::kDone;
}

// Requests with a fixed line are looked up first; the others are cast to their own arguments
// below. A request found in neither place prints nothing.
void PsDvText::Describe(DvRequest request, DvArgs* args) {
  for (const auto& [plain, line] : kPlainLines) {
    if (plain == request) return PrintLine("%s", line);
  }
  using enum DvRequest;
  // clang-format off
  switch (request) {
    case kPage:          return Page(As<DvPageArgs>(args));
    case kColor:         return ColorTable(As<DvColorArgs>(args));
    case kClip:          return Clip(As<DvClipArgs>(args));
    case kLine:          return Line(As<DvLineArgs>(args));
    case kPoly:          return Poly(As<DvPolyArgs>(args));
    case kText:          return Text(As<DvTextArgs>(args));
    case kTextData:      return TextData(As<DvTextDataArgs>(args));
    case kImgStr:        return ImageStart(As<DvImageArgs>(args));
    case kImgRow:        return ImageRow(As<DvImgRowArgs>(args));
    case kLayerEnter:    return LayerEnter(As<DvLayerArgs>(args));
    case kBeginXpcGroup: return BeginGroup(As<DvGroupArgs>(args));
    case kBeginSoftMask: return BeginSoftMask(As<DvBeginSoftMaskArgs>(args));
    case kEndSoftMask:   return EndSoftMask(As<DvSoftMaskArgs>(args));
    // clang-format on
    case kLayerExit:
      // Prints "visible" whatever the arguments say, as LayerEnter has turned the layer on.
      return PrintLine("DvLayerExit (%s): %s", As<DvLayerArgs>(args).name, VisibilityName(true));
    case kSetSoftMask:
      return PrintLine("DvSetSoftMask: mask %p", NumberedMask::Handle(args));
    case kDiscardSoftMask:
      return PrintLine("DvDiscardSoftMask: mask %p", NumberedMask::Handle(args));
    default:
      return;
  }
}

void PsDvText::Page(const DvPageArgs& page) {
  PrintLine("DvPage  : (%s)", page.show ? "copy/show" : "erase");
  if (page.show) {
    // The copies are printed only when the page is shown, and the size only for an erase that
    // gives a width.
    PrintLine("   NCOPIES: %d", page.copies);
  } else if (page.width != 0) {
    PrintLine("   WIDTH %d HEIGHT %d", page.width, page.height);
  }
}

// The index printed beside each pen is the number that PrintColor shows when colours are not
// direct.
void PsDvText::ColorTable(const DvColorArgs& table) {
  PrintLine("DvColor : (downloading color table)");
  int index = 0;
  for (const DvColor& pen : table.pens) PrintLine("   %4d %s", index++, DescribeColor(pen));
}

void PsDvText::Clip(const DvClipArgs& clip) {
  PrintLine("DvClip :");
  const std::vector<ClipSegment> segments = ClipSegments(clip);
  // No segments means that nothing limits the drawing, which is different from a clip to an empty
  // rectangle.
  if (segments.empty()) return PrintLine("   TURN OFF CLIPPING");
  // A lone rectangle gets the short form, without its fill rule or points.
  if (segments.size() == 1 && segments[0].rect) {
    const GxIRect& rect = *segments[0].rect;
    return PrintLine("   CLIP RECT: %d %d %d %d", rect.x0, rect.y0, rect.x1, rect.y1);
  }
  PrintLine("   NUMBER OF CLIP SEGMENTS: %d", static_cast<int>(segments.size()));
  for (const ClipSegment& segment : segments) {
    PrintLine("      CLIP RULE: %s", RuleName(segment.rule));
    PrintPoints("      ", segment.points);
  }
}

void PsDvText::Line(const DvLineArgs& line) {
  // In the order of the cap enum, whose value is the index.
  static constexpr const char* kCapNames[] = {"BUTT", "ROUND", "SQUARE"};
  PrintLine("DvLine  :");
  PrintPaint(line.color, line.alpha);
  if (line.n_dash == 0) {
    PrintLine("   WIDTH: %3d", line.width);
  } else {
    PrintLine("   WIDTH: %3d   N_DASH: %2d   DASH_OFFSET: %f", line.width, line.n_dash,
              line.dash_offset);
    std::string dashes;
    // n_dash says how many entries are in use, so it must not exceed the size of dashes.
    for (const float dash : std::span(line.dashes).first(line.n_dash))
      dashes += Format(" %f", dash);
    PrintLine("   DASHES:%s", dashes);
  }
  // Caps and joins are printed only for lines wider than one pixel.
  if (line.width > 1) {
    PrintLine("   LINECAP : %s", kCapNames[static_cast<size_t>(line.cap)]);
    if (line.join == LineJoin::kMiter) {
      PrintLine("   LINEJOIN: MITER   MITERLIMIT: %f", line.miter_limit);
    } else {
      PrintLine("   LINEJOIN: %s", line.join == LineJoin::kRound ? "ROUND" : "BEVEL");
    }
  }
  PrintPoints("   ", RequestPoints(line.path));
}

void PsDvText::Poly(const DvPolyArgs& poly) {
  PrintLine("DvPoly  :");
  PrintPaint(poly.color, poly.alpha);
  PrintLine("   FILL RULE: %s", RuleName(poly.rule));
  PrintPoints("   ", RequestPoints(poly.path));
}

// Load and check both look the name up in the context's font list. A load also hands back the
// position there as the font's id, so the third name gets id 2, and a later set request is checked
// against the same list. Changing the order of the list would therefore change what the ids mean.
DvAnswer PsDvText::Font(DvFontArgs& font) {
  if (font.operation == DvFontOperation::kSet) return SetFont(font);
  const bool load = font.operation == DvFontOperation::kLoad;
  PrintLine("DvFont  : (%s)", load ? "load" : "check");
  PrintLine("   NAME: %s", font.name);
  const std::vector<std::string>& names = context_->caps.font_names;
  const auto found = std::ranges::find(names, font.name);
  if (found == names.end()) {
    PrintLine("   RETURNS <not found>");
    return DvAnswer::kRefused;
  }
  if (load) {
    font.unique_id = static_cast<int32_t>(found - names.begin());
    // The identity matrix is what the fixed text two lines further down spells out, so the two
    // must be changed together.
    font.matrix = GxMatrix::Identity();
    PrintLine("   RETURNS <unique id:%d>", font.unique_id);
    PrintLine("   RETURNS <matrix 1. 0. 0. 1. 0. 0.>");
  } else {
    PrintLine("   RETURNS <found>");
  }
  return DvAnswer::kDone;
}

DvAnswer PsDvText::SetFont(const DvFontArgs& font) {
  PrintLine("DvFont  : (set)");
  PrintLine("   UNIQUE ID: %u", font.unique_id);
  // As an unsigned number a negative id becomes very large, -1 for instance 4294967295, so this
  // one test refuses ids on both sides of the range.
  if (static_cast<uint32_t>(font.unique_id) >= context_->caps.font_names.size()) {
    PrintLine("   RETURNS <invalid unique id>");
    return DvAnswer::kRefused;
  }
  const GxMatrix& m = font.matrix;
  PrintLine("   MATRIX [%f %f %f %f %f %f]", m.a, m.b, m.c, m.d, m.e, m.f);
  PrintLine("   <encoding vector>");
  return DvAnswer::kDone;
}

void PsDvText::Text(const DvTextArgs& text) {
  PrintLine("DvText  : text=%s", PrintedText(text.text));
  PrintPaint(text.color, text.alpha);
  PrintLine("   X,Y: %d %d", RoundToPixel(text.start.x), RoundToPixel(text.start.y));
  // Spacing is optional, and its three lines are printed only when the request carries it.
  if (!text.spacing) return;
  PrintLine("   ADJUST_XY     : %f %f", text.spacing->all.x, text.spacing->all.y);
  PrintLine("   CHAR          : %d", text.spacing->code);
  PrintLine("   CHAR_ADJUST_XY: %f %f", text.spacing->for_code.x, text.spacing->for_code.y);
}

DvAnswer PsDvText::Char(DvCharArgs& character) {
  constexpr double kEveryWidth = 1000;
  PrintLine("DvChar  : (%s)", character.outline ? "width and outline" : "width only");
  PrintLine("   CHAR: %d", character.code);
  // Every character gets the same advance. It is set before the outline is refused, so it is
  // filled in for both answers.
  character.advance = {kEveryWidth, 0};
  if (!character.outline) return DvAnswer::kDone;
  PrintLine("   RETURNS ERROR <DvDump doesn't know how to return outline>");
  return DvAnswer::kRefused;
}

void PsDvText::TextData(const DvTextDataArgs& data) {
  PrintLine("DvTextData  : text=%s", PrintedText(data));
  PrintLine("   X,Y: %d %d", RoundToPixel(data.start.x), RoundToPixel(data.start.y));
}

void PsDvText::ImageStart(const DvImageArgs& image) {
  // Kept for ImageRow, whose arguments do not say what kind of image the row belongs to.
  image_kind_ = image.kind;
  if (image.kind == DvImageKind::kStencil) {
    PrintLine("DvImgStr: Imagemask");
    PrintColor(image.color);
  } else {
    PrintLine("DvImgStr: %s", image.kind == DvImageKind::kColor ? "Image" : "Monochrome Image");
  }
  PrintLine("   COLS/ROWS: %d %d", image.width, image.height);
  for (const GxIPt corner : image.corners)
    PrintLine("   X/Y LOCATION: %6d %6d", corner.x, corner.y);
}

void PsDvText::ImageRow(const DvImgRowArgs& row) {
  constexpr int kBytesPerLine = 16;
  // A colour row has one byte for each component of each column; other rows have one bit per
  // column, rounded up to whole bytes, so 10 columns take (10 + 7) / 8 = 2 bytes. The size must
  // match what the sender supplies, because that many bytes are read from the row.
  const int size = image_kind_ == DvImageKind::kColor
                       ? row.columns * std::max(1, ComponentsOf(context_->caps.img_native_color))
                       : (row.columns + 7) / 8;
  std::string bytes;
  for (int i = 0; i < size; ++i) {
    // A new line starts before bytes 0, 16, 32 and so on. The first break ends the heading line,
    // so a row of 20 bytes prints as 16 and then 4 beneath it.
    bytes += Format(i % kBytesPerLine == 0 ? "\n    %02X" : " %02X", row.row[i]);
  }
  PrintLine("DvImgRow: cols=%d%s", row.columns, bytes);
}

void PsDvText::LayerEnter(DvLayerArgs& layer) {
  PrintLine("DvLayerEnter (%s): %s", layer.name, VisibilityName(layer.visible));
  // The flag is written back through the arguments, so the sender sees the layer as visible and
  // its contents are not left out on account of it. The line above must come first, since it
  // prints the state as it was received.
  if (!std::exchange(layer.visible, true)) PrintLine("\tturning on invisible layer");
}

void PsDvText::BeginGroup(const DvGroupArgs& group) {
  // Blend mode and alphas are not part of the group's arguments; they come from the graphics state
  // in force when the group begins.
  const DvState& state = *context_->state;
  PrintLine("DvBeginXpcGroup: %s flags %x", DescribeBox(group.box), group.flags);
  PrintColorSpace(group.color_space);
  PrintLine("    %d (BLEND MODE)   %g (FILL ALPHA) %g (STROKE ALPHA)",
            static_cast<int>(state.blend_mode), state.fill_alpha, state.stroke_alpha);
}

void PsDvText::BeginSoftMask(const DvBeginSoftMaskArgs& mask) {
  PrintLine("DvBeginSoftMask: type %d %s", mask.type, DescribeBox(mask.box));
  PrintColorSpace(mask.color_space);
}

// The mask returned holds only the number just printed, which lets later set and discard lines be
// matched to this one. The count goes up after both uses, so no two masks of this driver share a
// number.
void PsDvText::EndSoftMask(DvSoftMaskArgs& mask) {
  PrintLine("DvEndSoftMask: returning mask %d", masks_made_);
  mask.mask = Make<NumberedMask>(masks_made_++);
}

// The native colour model decides how many components are read; any model other than RGB and CMYK
// prints the first one as gray.
std::string PsDvText::DescribeColor(const DvColor& color) const {
  switch (context_->caps.native_color) {
    case ColorModel::kRgb:
      return Format("(RGB) : %3u %3u %3u", color[0], color[1], color[2]);
    case ColorModel::kCmyk:
      return Format("(CMYK): %3u %3u %3u %3u", color[0], color[1], color[2], color[3]);
    default:
      return Format("(GRAY): %3u", color[0]);
  }
}

void PsDvText::PrintColor(const DvColor& color) {
  // Without direct colours the first component is an index into the colour table, not an
  // intensity.
  if (!context_->caps.int_direct) return PrintLine("   COLOR (INDEX): %4u", color[0]);
  PrintLine("   COLOR %s", DescribeColor(color));
}

void PsDvText::PrintPaint(const DvColor& color, float alpha) {
  PrintColor(color);
  // The alpha comes from the request, but the blend mode is taken from the graphics state.
  PrintLine("    %d (BLEND MODE)   %g (ALPHA)", static_cast<int>(context_->state->blend_mode),
            alpha);
}

// The indent lets the same listing stand alone under a path or nested under a clip segment. A path
// without points still prints its count of 0.
void PsDvText::PrintPoints(const char* indent, const IntPath& path) {
  PrintLine("%sN_POINTS: %d", indent, static_cast<int>(path.size()));
  for (size_t i = 0; i < path.size(); ++i) PrintLine("%s   %s", indent, DescribePoint(path, i));
}

void PsDvText::PrintColorSpace(const Clr* space) {
  // A group or soft mask may name no colour space, and then prints no line for it.
  if (!space) return;
  PrintLine("\tColor Space Type %d NComps %d", static_cast<int>(space->GetType()),
            space->GetNComponents());
}

}  // namespace veltrip
