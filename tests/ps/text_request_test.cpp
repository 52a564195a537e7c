/*
 * Puts a recording driver in place of the device's own and checks which requests the interpreter
 * makes, and in what order, when a program shows text. The capability flags set by each test
 * decide whether a glyph arrives as a mask, a filled path, a glyph kept by the driver or a text
 * string. The driver's answers steer the interpreter too, since a refusal makes it draw by itself.
 */
#include <gmock/gmock.h>

#include "ps/ps_machine.h"

namespace veltrip {
namespace {

using testing::ElementsAre;

// Has one font, "Resident", and writes down the requests about text.
class TextRecorder final : public PsiDriver {
  GCO_CLASS(TextRecorder, PsiDriver);

 public:
  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& /*context*/) override {
    switch (request) {
      case DvRequest::kFont:
        return Font(static_cast<DvFontArgs&>(*args));
      case DvRequest::kChar:
        // Each character is 2 wide at size 1, so at size 10 it moves the text position by 20.
        static_cast<DvCharArgs&>(*args).advance = {2, 0};
        break;
      case DvRequest::kText: {
        const auto& text = static_cast<DvTextArgs&>(*args);
        log.push_back(
            Format("text %s to %d", std::string(text.text), static_cast<int>(text.end.x)));
        break;
      }
      case DvRequest::kGlyphMask: {
        const auto& mask = static_cast<DvGlyphMaskArgs&>(*args);
        log.push_back(Format("mask %d %d %dx%d", mask.x, mask.y, mask.width, mask.height));
        break;
      }
      case DvRequest::kPoly:
        log.emplace_back("fill");
        break;
      case DvRequest::kEndChar:
        log.emplace_back("end");
        break;
      case DvRequest::kBeginChar:
        log.emplace_back("begin");
        // The first request is refused, which makes the interpreter draw the glyph; exchange sets
        // the flag at the same time, so later requests report the glyph as present.
        return std::exchange(has_glyph, true) ? DvAnswer::kDone : DvAnswer::kRefused;
      default:
        break;
    }
    return DvAnswer::kDone;
  }

  std::vector<std::string> log;
  bool has_glyph = false;
  bool refuses_sets = false;

 private:
  DvAnswer Font(DvFontArgs& font) {
    // Queries are answered by name and not logged. Only selecting a font is logged, and it can be
    // refused even for a name that the query accepted.
    if (font.operation != DvFontOperation::kSet)
      return font.name == "Resident" || font.name == "Symbol" ? DvAnswer::kDone
                                                              : DvAnswer::kRefused;
    log.push_back(Format("set %s", std::string(font.name)));
    return refuses_sets ? DvAnswer::kRefused : DvAnswer::kDone;
  }
};

class TextRequests : public testing::Test {
 protected:
  TextRequests() {
    machine_.ctx.device.driver = driver_;
    caps_.zero_wind_fill = caps_.pcurves = caps_.int_direct = true;
    caps_.vector_cliplvl = kPathClipLevel;
  }

  std::vector<std::string> Run(std::string_view program) {
    EXPECT_EQ(machine_.Run(program), "");
    // Taking the log empties it, so each call returns only the requests of its own program.
    return std::exchange(driver_->log, {});
  }

  // Must stay ahead of caps_, which is a reference into this machine.
  PsMachine machine_;
  Ref<TextRecorder> driver_ = Make<TextRecorder>();
  DvCaps& caps_ = machine_.ctx.device.caps;
};

// Its one glyph is the unit square.
constexpr std::string_view kSquareFont = R"(
  /Square << /FontType 1 /FontMatrix [.1 0 0 .1 0 0] /Encoding [] /Private << /lenIV -1 >>
             /CharStrings << /.notdef <8B950D 9506 9507 8106 090E> >> >> definefont pop
  /At { moveto /Square exch selectfont (a) show } def )";

TEST_F(TextRequests, GlyphsOfModerateSizeAreMasks) {
  caps_.gray_glyphs = true;
  Run(kSquareFont);
  // At size 8 the square is 8 pixels wide. Starting at 10.3 it ends at 18.3 and touches 9 columns,
  // while the height stays 8 because the vertical position is rounded. Sizes 300 and .5 are
  // outside the range for masks and are filled as paths.
  EXPECT_THAT(Run("8 10 20 At 8 10.3 20.1 At 300 0 0 At .5 9 9 At"),
              ElementsAre("mask 10 28 8x8", "mask 10 28 9x8", "fill", "fill"));
  EXPECT_THAT(Run("0 0 5 5 rectclip 8 50 50 At nulldevice 8 0 0 At"), ElementsAre());
}

TEST_F(TextRequests, ADriverMayKeepGlyphs) {
  caps_.device_glyphs = true;
  caps_.gray_glyphs = false;
  Run(kSquareFont);
  // The second show finds the glyph kept, so no fill comes between begin and end.
  EXPECT_THAT(Run("8 0 0 At (a) show"), ElementsAre("begin", "fill", "end", "begin", "end"));
  EXPECT_THAT(Run("gsave nulldevice 8 0 0 At grestore"), ElementsAre());
}

TEST_F(TextRequests, DeviceFontsAreSentAsText) {
  caps_.fonts = caps_.text = caps_.text_strings = true;
  caps_.text_adjust = false;
  // Without text_adjust the extra unit of ashow splits the string: c ends at 40 + 20 + 1 = 61 and
  // d at 61 + 20 + 1 = 82.
  EXPECT_THAT(Run("/Resident 10 selectfont 0 0 moveto (ab) show 1 0 (cd) ashow"),
              ElementsAre("set Resident", "text ab to 40", "text c to 61", "text d to 82"));
  // A new page forgets the selected font, so it has to be set again.
  EXPECT_THAT(Run("0 0 moveto (e) show showpage 0 0 moveto (f) show"),
              ElementsAre("text e to 20", "set Resident", "text f to 20"));
}

TEST_F(TextRequests, ARefusedFontIsDrawnByTheInterpreter) {
  caps_.fonts = caps_.embedded_fonts = caps_.text = driver_->refuses_sets = true;
  caps_.gray_glyphs = false;
  EXPECT_THAT(Run("/Symbol 10 selectfont 9 9 moveto (a) show"), ElementsAre("set Symbol", "fill"));
  Run(kSquareFont);
  // The refusal is remembered: two glyphs are filled after a single attempt to set the font.
  EXPECT_THAT(Run("/Resident /Square findfont definefont setfont 9 9 moveto (aa) show"),
              ElementsAre("set Resident", "fill", "fill"));
}

}  // namespace
}  // namespace veltrip
