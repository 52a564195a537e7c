/*
 * Checks the text layer: formatting, number parsing, conversion between UTF-8 and UTF-16, bounded
 * edits of C strings, and settings read from text or a file. Many cases sit at the edges, where
 * input is cut short, out of range or malformed, or a buffer is a little too small. The C string
 * test edits its buffers in place, so its steps depend on their order.
 */
#include "runtime/text.h"

#include <gmock/gmock.h>

#include <cmath>

#include "runtime/format.h"
#include "runtime/numeric.h"
#include "runtime/opt_db.h"
#include "support/test_support.h"
#include "veltrip/text.h"

namespace veltrip {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

TEST(Text, Formats) {
  // These differ from printf in places: %g and %e print in fixed form, %.0f takes 2.5 to 3 where
  // printf rounds the tie to even, and a null string has a text of its own.
  const std::pair<std::string, const char*> cases[] = {
      {Format("%05d|%-4d|%+.3d", -42, 7, 5), "-0042|7   |+005"},
      {Format("%8.3d|%08.3d|%04.3d", 5, 5, 5), "     005|000005|005"},
      {Format("%x %llx %X %o %ld", -1, int64_t{-1}, 255, 8, 3),
       "ffffffff ffffffffffffffff FF 10 3"},
      {Format("%8.3f|%g|%e|%.0f", -2.5, 0.5, 1e10, 2.5), "  -2.500|0.500000|10000000000.000000|3"},
      {Format("%.2f %f %f", 0.999, NAN, -INFINITY), "1.00 nan -inf"},
      {Format("%5.3s|%.2s|%4s|%s", "abcdef", "abc"s, std::string_view("xyz", 2), nullptr),
       "abcde|ab|  xy|<NULL>"},
      {Format("%k%wx%*d%%%c%", 3, 1, 'c'), "  1%c"},
      {Format("%*d|%-*d|%.*d", -3, 7, -2, 8, -1, 9), "7  |8 |9"},
      {FormatDouble(2.5, 3) + ' ' + FormatDouble(2.0004, 3) + ' ' + FormatDouble(-0.125, 2),
       "2.5 2 -0.13"},
      {FormatDouble(0.05, 4) + ' ' + FormatDouble(1e9, 1), "0.05 1000000000.000000"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);

  char small[4];
  EXPECT_EQ(rt_snprintf(small, sizeof small, "%d", 123456), 6);
  EXPECT_STREQ(small, "123");
}

TEST(Text, ParsesNumbers) {
  // 4294967292 is 2^32 - 4, which wraps to -4; the x ends the number.
  EXPECT_EQ(ParseInt(" 4294967292x"), -4);
  EXPECT_EQ(ParseHex("0xFf"), 255U);
  EXPECT_FALSE(ParseInt("-"));
  const std::pair<const char*, std::optional<double>> reals[] = {
      {" +1.", 1}, {"-.5e1", -5}, {"1.2.3", 1.2}, {"0x10", 0},        {"1e", 1},
      {"inf", {}}, {".", {}},     {"1e-999", 0},  {"1e999", HUGE_VAL}};
  for (const auto& [text, value] : reals) EXPECT_EQ(ParseDouble(text), value) << text;

  EXPECT_EQ(SaturateCast<int>(NAN), 0);
  EXPECT_EQ(SaturateCast<uint8_t>(-3), 0);
  EXPECT_EQ(SaturateCast<int64_t>(1e300), INT64_MAX);
  EXPECT_EQ(FloorCast(-1e300), INT32_MIN);
  // The sum is -1 + 0 + 3, as the tie at 2.5 rounds up.
  EXPECT_EQ(FloorCast(-0.5) + CeilCast(-0.5) + RoundCast(2.5), 2);
}

TEST(Text, ConvertsUnicode) {
  EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80\xC3"), u"a\u00E9\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(u"\u20AC\U0001F600\xD800z"), "\u20AC\U0001F600");
  EXPECT_EQ(Utf8ToUtf16("\xF4\x90\x80\x80"), u"");
  EXPECT_EQ(NarrowPath("\xFE\xFF\0a\0\xE9\0\0"), "a\u00E9");
  // Split in two because a is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(NarrowPath("\xFF\xFE"
                       "a\0b\0\0\0"),
            "ab");

  char marked[] = "\xFE\xFF\0\xE9", narrow[3];
  // The one character takes two bytes and the terminator a third, so 2 is too small and the output
  // is left empty.
  EXPECT_EQ(rt_utf16to8(marked, 4, narrow, 2), -1);
  EXPECT_STREQ(narrow, "");
  EXPECT_EQ(rt_utf16to8(marked, 4, narrow, 3), 1);
  EXPECT_STREQ(narrow, "\u00E9");
  EXPECT_EQ(rt_BOMtoBE(marked, 4), -1);
  char16_t wide[3];
  // The letter, a surrogate pair and the terminator need 8 bytes and there are 6; the pair is
  // dropped whole rather than halved.
  EXPECT_EQ(rt_utf8to16("a\U0001F600", 5, wide, sizeof wide), -1);
  EXPECT_EQ(wide, u"a"s);
  EXPECT_EQ(rt_wstricmp(u"ab", u"AC") + rt_wstricmp(u"ab", u"AB"), -1);

  // Texts in larger buffers end at their terminators.
  char buffer[520] =
      "\xFF\xFE"
      "a\0b";
  char16_t units[8];
  EXPECT_EQ(rt_utf16to8Len(buffer, sizeof buffer), 3U);
  EXPECT_EQ(rt_utf16to8(buffer, sizeof buffer, narrow, sizeof narrow), 1);
  EXPECT_STREQ(narrow, "ab");
  EXPECT_EQ(rt_utf8to16Len(narrow, sizeof narrow), 4U);
  // The last 8 bytes are zeros, so the text is empty and its terminator just fits in 2 bytes.
  EXPECT_EQ(rt_utf8to16(buffer + 520 - 8, 8, units, 2), 1);
  EXPECT_EQ(rt_utf8to16(narrow, sizeof narrow, units, sizeof units), 1);
  EXPECT_EQ(units, u"ab"s);
}

TEST(Text, EditsCStringsWithinTheirBounds) {
  char text[8];
  rt_strcpyz(text, sizeof text, "cde");
  EXPECT_EQ(rt_strprependz(text, sizeof text, "ab"), 5U);
  rt_strcatz(text, sizeof text, "fghij");
  EXPECT_STREQ(text, "abcdefg");
  EXPECT_EQ(rt_dropset(text, "bdf"), 3U);
  EXPECT_STREQ(rt_strupper(text), "ACEG");
  EXPECT_EXIT(rt_strcatz(text, 4, ""), testing::ExitedWithCode(1), "already overflowed");

  char line[] = " -o  file x y \r\nnext";
  EXPECT_STREQ(rt_nextline(line), "next");
  char* words[3];
  // With room for three words, the third takes the rest of the line, x y. rt_hasargwith then
  // removes -o and its value, which moves that word to the front.
  int32_t count = rt_tokenize(rt_strip(line), words, 3);
  EXPECT_STREQ(rt_hasargwith("-o", &count, words), "file");
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(words[0], "x y");
}

TEST(Settings, TakeTheirTypeFromTheirForm) {
  const Ref<rt_OptDB> settings = Make<rt_OptDB>();
  settings->LoadText("A=1\r\nB=T\nC=-2.7\nD=\"x y\"\n#E=2\n F = 2\nG\nH=true\nI=1e5\nA=0");
  // These are A, B, C, D, F, H and I: the comment and the bare G add nothing, and the second A
  // replaces the first.
  EXPECT_EQ(settings->Count(), 7U);
  EXPECT_EQ(settings->Get("A").GetBool(), false);
  EXPECT_EQ(settings->Get("B").GetBool(), true);
  EXPECT_EQ(settings->Get("C").GetInt(), -2);
  EXPECT_EQ(settings->Get("F").GetDouble(), 2.0);
  EXPECT_FALSE(settings->Get("F").GetBool() || settings->Get("H").GetBool() ||
               settings->Get("B").GetInt());
  EXPECT_THAT((std::vector{*settings->GetString("D"), *settings->GetString("I")}),
              ElementsAre("x y", "1e5"));
}

TEST(Settings, AreReadOnlyFromASettingsFile) {
  ScratchDirectory directory;
  const std::string path = directory.Path("settings");
  const auto loaded = [&](std::string_view text) {
    directory.Write("settings", text);
    const Ref<rt_OptDB> settings = Make<rt_OptDB>();
    // No value means the file was refused, which keeps that apart from a settings file with no
    // entries, which gives 0.
    return settings->LoadFile(path) ? std::optional(settings->Count()) : std::nullopt;
  };
  EXPECT_EQ(loaded("# none yet\n\n"), 0U);
  EXPECT_EQ(loaded("A=1\r\nnot a setting\n"), 1U);
  EXPECT_EQ(loaded("\x89PNG\r\n\x1A\n\0\0\0\rIHDR=\0"s), std::nullopt);
  EXPECT_EQ(loaded("%PDF-1.4\n1 0 obj << /Type /Catalog >>\nendobj\n"), std::nullopt);
  EXPECT_FALSE(Make<rt_OptDB>()->LoadFile(directory.Path("absent")));
}

}  // namespace
}  // namespace veltrip
