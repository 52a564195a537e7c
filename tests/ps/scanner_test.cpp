/*
 * Runs small PostScript programs and compares the text each leaves behind: the operand stack, then
 * an error name after "!" if the program failed. The earlier tests cover tokens written as text,
 * the later ones binary tokens and binary object sequences. Most hand ExpectResults pairs of
 * program and result; the others drive a PsMachine or its context directly.
 */
#include <gtest/gtest.h>

#include "ps/core/binary_sequence.h"
#include "ps/core/object_text.h"
#include "ps/core/token_reader.h"
#include "ps/ps_machine.h"
#include "stream/ffs_buf.h"

namespace veltrip {
namespace {

using namespace std::string_view_literals;

TEST(Scanner, Words) {
  // 16#FFFFFFFF fills all 32 bits and reads as -1, whereas decimal 2147483648 is one past the
  // largest integer and becomes a real. Malformed numbers such as 8#9 must come out as names, or
  // the forall stops and leaves operands. C++ octal escapes take at most three digits, so \0042 is
  // byte 4 followed by the digit 2.
  ExpectResults({
      {"{000 -0 +5 007 1.5e3 1E2 .5 5. -2e-2}", "{0 0 5 7 1500.0 100.0 0.5 5.0 -0.02}"},
      {"{2#1010 36#z 16#FFFFFFFF} 2147483648 type", "{10 35 -1} realtype"},
      {"{- . 1e 1.2.3 8#9 1#0 37#0 -16#F .e5} { type /nametype ne { stop } if } forall", ""},
      {"{abc%def\nabc/def a(b)[]<<>>/}", "{abc abc /def a (b) [ ] << >> /}"},
      {"1\0042 \032\0333"sv, "1 2 3"},
      {"/a 5 def { //a //add } //a //true", "{5 --add--} 5 true"},
      {"1e39", "!limitcheck"},
      {"//nothing", "!undefined"},
      {"1 }", "1 !syntaxerror"},
      {"1 )", "1 !syntaxerror"},
      {"1 > 2", "1 !syntaxerror"},
      {"1 { 2", "1 !syntaxerror"},
  });
}

TEST(Scanner, Strings) {
  // \1234 is \123, an S, followed by a 4, and \777 keeps its low eight bits, \377. A missing last
  // hex digit counts as zero: 414 gives bytes 41 and 40, "A@".
  ExpectResults({
      {"(a\\\nb) (a\r\nb) ((x)) (\\101\\1234\\777) (\\q\\t)",
       "(ab) (a\\012b) (\\(x\\)) (AS4\\377) (q\\011)"},
      {"<41 4 2> <414> <4x1> <>", "(AB) (A@) (A) ()"},
      {"<~z~> <~87cURDZ~> <~~>", "(\\000\\000\\000\\000) (Hello) ()"},
      {"(a", "!syntaxerror"},
      {"<4", "!syntaxerror"},
  });
  EXPECT_EQ(PsMachine().Run("(" + std::string(65536, 'x') + ")"), "!limitcheck");
  EXPECT_EQ(PsMachine().Run("/" + std::string(128, 'x')), "!syntaxerror");
}

TEST(Scanner, TokensMayStraddleBuffers) {
  PsMachine machine;
  // The cuts fall inside a name, a number, //true, an octal escape, a CR LF pair, a comment and
  // <<, so each needs scanner state carried over to the next buffer.
  const std::string_view pieces[] = {"{ab",  "c 0",    "01 /", "/tr", "ue (x\\1",
                                     "01\r", "\n) %c", "d\n<", "<}"};
  const auto token = PSI_ReadToken(machine.ctx, *FFsBufCSA::NewFromStrings(pieces));
  EXPECT_EQ(PSUTIL_SourceText(token->object), "{abc 1 --true-- (xA\\012) <<}");
}

TEST(Scanner, DeepNestingNeedsNoNativeStack) {
  // Reading, binding and releasing the nested procedures must not recurse once per level, or this
  // depth would exhaust the thread's stack.
  const size_t depth = 100000;
  EXPECT_EQ(PsMachine().Run(std::string(depth, '{') + std::string(depth, '}') + "bind length"),
            "1");
}

TEST(Scanner, TokenOperator) {
  ExpectResults({
      {"(  12 abc) token", "(abc) 12 true"},
      {"({1 2} x) token (  ) token", "( x) {1 2} true false"},
      {"currentfile token add", "add true"},
      {"currentfile 3 string readstring\r\nabc", "(abc) true"},
      {"@PJL SET X=1\n1 @PJL\n2", "1 2"},
  });
}

TEST(Scanner, BinaryTokens) {
  // Token types come in pairs of byte order: \204 with 0 0 1 0 is 256, high byte first, and \207
  // with \377\177 is 32767, low byte first. In \211\20 the 20 is octal for 16 fraction bits, so
  // 0x00018000 is 98304 / 65536 = 1.5; adding 128 to that byte reverses the order.
  ExpectResults({
      {"\204\0\0\1\0\210\377\207\377\177\206\200\0"sv, "256 -1 32767 -32768"},
      {"\211\20\0\1\200\0\211\220\0\200\1\0\212\77\300\0\0\214\0\0\300\77"sv, "1.5 1.5 1.5 1.5"},
      {"\215\1\216\2ab\220\1\0c\221\53 1 2\222\1"sv, "true (ab) (c) /curveto 3"},
      {"\225\40\0\2\377\377\0\7\225\260\1\0\0\0\300\77"sv, "[-1 7] [1.5]"},
      {"\221\342", "!syntaxerror"},
      {"\225\62\0\0"sv, "!syntaxerror"},
      {"\216\5ab", "!ioerror"},
      {"0 setobjectformat \210\1", "!syntaxerror"},
  });
}

TEST(BinarySequence, IsWrittenInEitherByteOrder) {
  const auto encoded = [](const PsObject& object, int format) {
    return std::string(AsText(PSI_EncodeBinObjSeq(object, 0, format)));
  };
  PsMachine machine;
  // The length \14 is 12: a 4-byte header and one 8-byte object. The name below takes 4 + 8 + 3 =
  // 15, octal 17, and its text offset of 8 counts from the end of the header.
  EXPECT_EQ(encoded(PsObject::Integer(123), 2), "\201\1\14\0\1\0\0\0\173\0\0\0"sv);
  EXPECT_EQ(encoded(machine.ctx.vm.Name("abc"), 1), "\200\1\0\17\3\0\0\3\0\0\0\10abc"sv);
}

TEST(BinarySequence, ReadsWhatItWrote) {
  for (const std::string format : {"1", "2"}) {
    PsMachine machine;
    machine.Run(format +
                " setobjectformat [1 [2.5 true] {x} (s) null << /k 40000 string >>] 7 printobject");
    EXPECT_EQ(machine.Run(machine.TakeOutput() + "dup 5 get /k get length"),
              "[1 [2.5 true] {x} (s) null -dict-] 40000");
  }
}

TEST(BinarySequence, RefusesWhatIsMalformed) {
  // The first sequence announces three objects, but its 20 bytes hold the header and only two. In
  // the last row the tag 256 does not fit in a byte.
  ExpectResults({
      {"\200\3\0\24\1\0\0\0\0\0\0\1\1\0\0\0\0\0\0\2"sv, "!rangecheck"},
      {"\200\1\0\14\5\0\0\11\0\0\0\0"sv, "!rangecheck"},  // a string past the end
      {"\200\1\0\14\11\0\0\1\0\0\0\0"sv, "!limitcheck"},  // an array that holds itself
      {"\200\1\0\14\3\0\0\0\0\0\0\0"sv, "!syntaxerror"},  // a user name
      {"\200\1\0\14\7\0\0\0\0\0\0\0"sv, "!syntaxerror"},  // no such type
      {"\200\1\0\2"sv, "!syntaxerror"},
      {"/a 1 array def a 0 a put { a 0 printobject } stopped { clear stop } if", "!limitcheck"},
      {"1 256 printobject", "... !rangecheck"},
  });
}

}  // namespace
}  // namespace veltrip
