/*
 * Answers from a font's own fields: its name, the style that the name suggests, a standard font to
 * stand in, default vertical metrics and an encoding made on demand. StyleFlagsFromName feeds
 * GetSubstituteName, which joins those bits with flags_ before choosing from the family tables.
 * Once the encoding object exists, its number is reported instead of encoding_number_.
 */
#include "font/fnt.h"

#include "font/std_font.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

struct StyleWord {
  std::string_view word;
  uint32_t flag = 0;
};

constexpr StyleWord kStyleWords[] = {
    {"Bold", font_flag::kBold},     {"Medium", font_flag::kBold},
    {"Italic", font_flag::kItalic}, {"Oblique", font_flag::kItalic},
    {"Narrow", font_flag::kNarrow}, {"Condensed", font_flag::kNarrow}};

// By weight, then by slope.
using Family = std::string_view[2][2];
constexpr Family kMonospaced = {{"Courier", "Courier-Oblique"},
                                {"Courier-Bold", "Courier-BoldOblique"}};
constexpr Family kSansSerif = {{"Helvetica", "Helvetica-Oblique"},
                               {"Helvetica-Bold", "Helvetica-BoldOblique"}};
constexpr Family kSerif = {{"Times-Roman", "Times-Italic"}, {"Times-Bold", "Times-BoldItalic"}};

}  // namespace

Ref<Fnt> Fnt::New() { return Make<Fnt>(); }

// FooSerif-MediumOblique gives kSerif, kBold and kItalic, while FooBold gives 0 for want of a
// hyphen.
uint32_t Fnt::StyleFlagsFromName(std::string_view name) {
  uint32_t flags = Contains(name, "Serif") && !Contains(name, "Sans") ? font_flag::kSerif : 0;
  const size_t hyphen = name.find('-');
  if (hyphen == name.npos) return flags;
  for (const StyleWord& style : kStyleWords) {
    if (Contains(name.substr(hyphen), style.word)) flags |= style.flag;
  }
  return flags;
}

// The view runs to the end of name_, which is what puts the string's zero byte right behind it.
std::string_view Fnt::GetName() const { return WithoutSlash(name_); }

void Fnt::SetName(std::string_view name) { name_ = name.substr(0, kMaxNameLength); }

std::string_view Fnt::GetSubstituteName() const {
  if (encoding_number_ == EncodingNumber::kSymbol) return "Symbol";
  if (encoding_number_ == EncodingNumber::kZapfDingbats) return "ZapfDingbats";
  const uint32_t flags = flags_ | StyleFlagsFromName(name_);
  // Fixed pitch is tested before serif. With fixed pitch, bold and no italic, the indexes [1][0]
  // give Courier-Bold.
  const Family& family = (flags & font_flag::kFixedPitch) ? kMonospaced
                         : (flags & font_flag::kSerif)    ? kSerif
                                                          : kSansSerif;
  return family[(flags & font_flag::kBold) != 0][(flags & font_flag::kItalic) != 0];
}

// The vertical origin lies over the middle of the glyph: a width of 0.5 gives a vx of 0.25.
VerticalMetrics Fnt::GetVerticalMetrics(int code) {
  constexpr double kAscent = 0.86;
  return {1, GetWidthOfMapped(code) / 2, kAscent};
}

Ref<FFs> Fnt::OpenFontFile() { return nullptr; }

EncodingNumber Fnt::GetEncodingNumber() const {
  return encoding_ ? encoding_->GetNumber() : encoding_number_;
}

CharEnc* Fnt::GetEncoding() {
  if (encoding_number_ == EncodingNumber::kNone) return nullptr;
  if (!encoding_) encoding_ = CharEnc::New(encoding_number_);
  return encoding_.get();
}

}  // namespace veltrip
