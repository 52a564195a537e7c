/*
 * Checks functions built from power, sampled, stitching and calculator definitions, and the
 * piecewise form that FuncDig makes of them. Most tests walk a table: helpers build a TestDict,
 * FunctionOf turns it into a Function, and Evaluate is compared with figures that can be worked
 * out by hand. Calculator programs are also run directly on a T4vm, where the operand stack and
 * the status can be seen. The FuncDig tests hold its entries against Evaluate of the functions
 * they came from, then check when two requests yield the same object.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <iomanip>

#include "function/func_dig.h"
#include "support/test_functions.h"

namespace veltrip {
namespace {

using namespace std::string_literals;
using testing::DoubleNear;
using testing::Pointwise;

TEST(Function, GivesHandComputedValues) {
  const Ref<TestDict> ramp = Power({0}, {1});
  // The first input varies fastest, so {1, 0} picks the second sample, 0xFF, which is 1. The
  // middle averages all four: (0 + 255 + 51 + 102) / 4 = 102, and 102 / 255 = 0.4. The s suffix
  // matters, as a plain literal would end at its leading zero byte.
  const Ref<TestDict> grid =
      Sampled("\x00\xFF\x33\x66"s, {{"Domain", {0, 1, 0, 1}}, {"Size", {2, 2}}});
  // A bound belongs to the piece after it: 0.5 starts the second piece and gives 0.5, not the 0.2
  // that ends the first. The last bound leaves the third piece no width, yet the input 1 goes to
  // it, at the start of its encoding, and yields 0.
  const Ref<TestDict> steps = Stitched({Power({0}, {0.2}), Power({0.5}, {0.6}), ramp}, {0.5, 1});
  // Several rows sit on limits. The square root of -1 is no number, so the result falls back to
  // 0.3, the value at zero. Encode {5, 0} takes 0.5 to 2.5, past the last of two samples, and is
  // clamped to it. The 12-bit row packs 0x000 and 0xFFF into three bytes; 0.25 of the way, with
  // Decode reversed, gives 0.75.
  const struct {
    Ref<TestDict> dict;
    Numbers in;
    Numbers out;
  } cases[] = {
      {Power({}, {}), {0.25}, {0.25}},
      {Power({1, 0}, {0, 2}, 2), {0.5}, {0.75, 0.5}},
      {Power({0}, {1}, 1, {{"Range", {0.2, 0.4}}}), {7}, {0.4}},
      {Power({0, 0}, {1, 1}, 1, {{"Range", {0, 0.1}}}), {1}, {1, 1}},
      {Power({0.3}, {1}, 0.5, {{"Domain", {-1, 1}}}), {-1}, {0.3}},
      {ramp, {NAN}, {0}},
      {grid, {1, 0}, {1}},
      {grid, {0.5, 0.5}, {0.4}},
      {Sampled("\x00\xFF"s, {{"Encode", {5, 0}}, {"Order", {7}}}), {0.5}, {1}},
      {Sampled("\x00\x0F\xFF"s, {{"Size", {2}}, {"BitsPerSample", {12}}, {"Decode", {1, 0}}}),
       {0.25},
       {0.75}},
      {Sampled("\x80\x00"s, {{"Size", {1}}, {"BitsPerSample", {16}}}), {1}, {32768.0 / 65535}},
      {Sampled("\xFF\xFF\xFF\xFF", {{"Size", {1}}, {"BitsPerSample", {32}}}), {0}, {1}},
      {Sampled("\x00\xFF"s, {{"Domain", {1, 1}}}), {1}, {0}},
      {steps, {0.25}, {0.1}},
      {steps, {0.5}, {0.5}},
      {steps, {1}, {0}},
      {Stitched({ramp}, {}, {{"Encode", {1, 0}}}), {-3}, {1}},
  };
  for (const auto& test : cases) {
    const Ref<Function> function = FunctionOf(test.dict);
    Numbers out(function->NOutput());
    function->Evaluate(test.in, out);
    EXPECT_THAT(out, Pointwise(DoubleNear(1e-9), test.out)) << "case " << &test - cases;
  }
}

TEST(Function, ServesUsersOfOtherCounts) {
  // With one input given the second counts as 0, so the stack 0.5 0 becomes 0 0.5. The third
  // output has no value of its own and must be set to 0; the 9s would show a slot left untouched.
  const Ref<Function> swap = Calculator(2, 2, "{exch}");
  Numbers three(3, 9);
  swap->Evaluate(Numbers{0.5}, three);
  EXPECT_EQ(three, (Numbers{0, 0.5, 0}));
  // The adapter serves the output at index 1, which after the swap holds the input.
  EXPECT_EQ(Make<FunctionAdapterNiM>(swap, 1)->Evaluate(0.25), 0.25);
}

TEST(Function, RefusesBadDictionaries) {
  const Ref<TestDict> ramp = Power({0}, {1});
  const Ref<TestDict> cycle = Stitched({ramp}, {});
  cycle->functions[0] = cycle;
  // Thirty doublings need only 31 dictionaries but describe 2^30 ramps, about a billion. A cycle
  // check alone would let this through, so the expansion itself has to be bounded.
  Ref<TestDict> bomb = ramp;
  for (int i = 0; i < 30; ++i) bomb = Stitched({bomb, bomb}, {0.5});
  // The sizes {2e9, 2e9, 4} multiply to 1.6e19 samples, beyond a signed 64-bit integer, so a
  // product that wrapped round could seem to fit the single byte of data.
  const Ref<TestDict> cases[] = {
      Power({0}, {1}, 1, {{"FunctionType", {1}}}),
      Power({0}, {1}, 1, {{"Domain", {0}}}),
      Power({0}, {1, 1}),
      Power(Numbers(34), {}),
      Sampled("a", {{"Size", {2}}}),
      Sampled("a", {{"Size", {0}}}),
      Sampled("a", {{"Size", {2e9, 2e9, 4}}, {"Domain", Numbers(6)}}),
      Sampled("abcdefgh", {{"Size", {1}}, {"BitsPerSample", {33}}}),
      Stitched({ramp, ramp}, {}),
      Stitched({ramp, Power({0, 0}, {1, 1})}, {0.5}),
      cycle,
      bomb,
  };
  for (const auto& dict : cases) {
    EXPECT_EQ(RaisedBy([&] { FunctionOf(dict); }), "invalidobject") << "case " << &dict - cases;
  }
  // The dictionary refers to itself, and clearing the list breaks that loop of references.
  cycle->functions.clear();
}

// The stack after a run, or "!" and the status, or the compiler's message.
std::string RunProgram(const std::string& body) {
  std::string error;
  // The added "{ " counts towards the offsets in compiler messages: foo in "1 2 foo" is at offset
  // 6, not 4. The added brace can also close a procedure left open in the body.
  const std::optional<T4Code> code = T4Code::Compile("{ " + body + "}", &error);
  if (!code) return error;
  T4vm machine;
  const T4Status status = machine.Run(*code);
  if (status != T4Status::kOk) return "!" + std::to_string(static_cast<int>(status));
  std::string stack;
  for (const T4Operand& operand : machine.Stack()) {
    // Reals are marked with an r, so that a result of the right value but the wrong type, 8 for
    // 8r, fails.
    const bool real = operand.kind == T4Operand::Kind::kReal;
    stack +=
        (stack.empty() ? "" : " ") +
        (real ? (testing::Message() << std::setprecision(10) << operand.value).GetString() + "r"
              : operand.ToText());
  }
  return stack;
}

TEST(Calculator, RunsEveryOperator) {
  // Integer results that do not fit 32 bits become reals, as in 2147483647 1 add. Shift counts
  // wrap at 32, so 33 shifts by 1, and right shifts fill with zeros: -1 shifted by -28 is 15. An
  // exit leaves the loop through nested procedures, and outside a loop it ends the program without
  // an error.
  const std::pair<const char*, const char*> cases[] = {
      {"2 3 add 2 3.0 sub -2 3 mul 2147483647 1 add", "5 -1r -6 2147483648r"},
      {"1 2 div -7 2 idiv -7 2 mod 2 3 exp 1e-5 3000000000", "0.5r -3 -1 8r 1e-05r 3000000000r"},
      {"-2147483648 dup -1 idiv exch dup -1 mod exch dup abs exch neg",
       "2147483648r 0 2147483648r 2147483648r"},
      {"-1.5 ceiling -1.5 floor -1.5 round -1.5 truncate -1.5 cvi 2 cvr 2 round",
       "-1r -2r -1r -1r -1 2r 2"},
      {"9 sqrt 1 ln 100 log 30 sin 60 cos 0 -1 atan -1 0 atan", "3r 0r 2r 0.5r 0.5r 180r 270r"},
      {"1 1.0000001 eq 1 1.0000001 ne 1 1 ge 1 1 gt 1 1 le 1 2 lt",
       "true true true false true true"},
      {"true false and true false or true true xor false not true true eq",
       "false true false true true"},
      {"6 3 and 6 3 or 6 3 xor 0 not 1 33 bitshift -1 -28 bitshift", "2 7 5 -1 2 15"},
      {"1 2 3 3 1 roll 2 copy 4 index 3 -4 roll pop 0 5 roll", "3 1 2 2 3"},
      {"true {1 false {2} {3} ifelse} if false {4} if {5} exec {6 7} 1 get", "1 3 5 7"},
      {"0 {1 add dup 3 eq {{exit} exec} if} loop 9 STOP 8", "3 9"},
      {"1 exit 2", "1"},
      {"1 } 2", "1"},
      {"1 add", "!1"},
      {"{} loop", "!2"},
      {"{dup exec} dup exec", "!2"},
      {"{1} loop", "!2"},
      {"7 2.0 mod", "!3"},
      {"1 {} if", "!3"},
      {"1 -1 copy", "!4"},
      {"{1} 1 get", "!4"},
      {"1 0 div", "!5"},
      {"0 0 atan", "!5"},
      {"-8 0.5 exp", "!5"},
      {"1 2 foo", "Error -1: Unknown Name @ offset 6, token foo"},
      {"PUSH", "Error -1: Unknown Name @ offset 2, token PUSH"},
      {"1.2.3", "Error -1: Not Number @ offset 2, token 1.2.3"},
      {"{ { ", "Error -1: Unexpected End @ offset 7, token "},
  };
  for (const auto& [program, expected] : cases) EXPECT_EQ(RunProgram(program), expected) << program;

  testing::internal::CaptureStdout();
  EXPECT_EQ(RunProgram("1 2.5 ="), "1");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "2.500000 \n");
  EXPECT_EQ(T4Code::Compile("1 {true} add")->Dump(),
            "5 operators\nPUSH PROC true RETURN RETURN \n2 operands\n1 @ \n");
}

TEST(Calculator, ClampsAndStartsAfresh) {
  const Ref<Function> function = Calculator(1, 1, "{9 exch 0.25 sub 2 mul}");
  // Each run leaves a stray 9 below its result, so a stack carried over from one evaluation to the
  // next would keep growing through the 2000 runs.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(function->Evaluate(0.5), 0.5);
  // Even an input clamped to 1 gives (1 - 0.25) * 2 = 1.5, so the 1 comes from clamping the
  // output.
  EXPECT_EQ(function->Evaluate(7), 1);
  EXPECT_EQ(RaisedBy([] { Calculator(1, 1, "{pop}")->Evaluate(0); }), "RangeCheck");
}

// What an evaluation costs is measured by what it does, and bounded whatever the function says.
TEST(Function, MeasuresTheWorkOfEachEvaluationAndBoundsIt) {
  // WorkDone accumulates over the life of a function, hence the difference.
  const auto work_of = [](Function& function, const Numbers& in) {
    const uint64_t before = function.WorkDone();
    Numbers out(function.NOutput());
    function.Evaluate(in, out);
    return function.WorkDone() - before;
  };
  // Each operator run counts, in a loop as well, and a run that goes on and on ends with an error.
  const Ref<Function> loop =
      Calculator(1, 1, "{ 0 { 1 add dup 999 ge { exit } if } loop exch pop }");
  EXPECT_GT(work_of(*loop, {0}), 5000u);
  EXPECT_EQ(RaisedBy([] { Calculator(1, 1, "{ { } loop }")->Evaluate(0); }), "RangeCheck");
  // Each turn runs 2000 operators, so 65536 turns would come to 131 million. A limit on turns
  // alone would not keep the work below the bound checked here.
  std::string long_body;
  for (int i = 0; i < 1000; ++i) long_body += "1 pop ";
  const Ref<Function> endless = Calculator(1, 1, "{ { " + long_body + "} loop }");
  EXPECT_EQ(RaisedBy([&] { endless->Evaluate(0); }), "RangeCheck");
  EXPECT_LE(endless->WorkDone(), 5'000'000u);  // and not the 65536 turns that it asks for
  // A stitching function counts the work of its pieces.
  const Ref<Function> stitched = FunctionOf(Stitched({Power({0}, {1})}, {}));
  EXPECT_EQ(work_of(*stitched, {0.5}), 2u);

  // A grid of 24 inputs between whose lines the inputs fall interpolates in only 12 of them.
  Keys keys = {{"Size", {}}, {"Domain", {}}, {"Encode", {}}};
  for (int i = 0; i < 24; ++i) {
    keys["Size"].push_back(2);
    keys["Domain"].insert(keys["Domain"].end(), {0, 1});
    keys["Encode"].insert(keys["Encode"].end(), {0.25, 1});
  }
  keys["BitsPerSample"] = {1};
  std::string samples((1 << 24) / 8, '\0');
  samples[0] = '\x80';  // the first corner is 1, every other 0
  const Ref<Function> grid = FunctionOf(Sampled(samples, keys));
  const Numbers none(24, 0.0);
  EXPECT_LE(work_of(*grid, none), (1u << 12) + 1);
  EXPECT_NEAR(grid->Evaluate(none[0]), std::pow(0.75, 12), 1e-12);
}

TEST(FuncDig, FollowsItsFunctionsWithFewEntries) {
  const Ref<TestDict> ramp = Power({0}, {1});
  std::string curve;
  for (int i = 0; i < 1000; ++i)
    curve.push_back(static_cast<char>(127.5 + 127 * std::sin(i / 160.0)));
  const struct {
    std::vector<Ref<TestDict>> dicts;
    Interval t;
    // The limits follow from where the curve bends or jumps. With Encode {3.5, 0.5} the position
    // stays clamped at sample 3 until t = 1/6, then crosses 2 and 1: four entries. A ramp over
    // {-1, 3} is flat, rising, flat: three. Two functions together are cut at the bounds of both,
    // 0.25, 0.5 and 0.75: four.
    size_t most_entries;
  } cases[] = {
      {{Sampled("\x00\x10\x20\x30\x40"s)}, {0, 1}, 1},
      {{Sampled("\x40")}, {0, 1}, 1},
      {{Sampled("\x00\xFF\x20\x80"s, {{"Encode", {3.5, 0.5}}})}, {0, 1}, 4},
      {{Sampled(curve)}, {0, 1}, 700},
      {{Power({0}, {1}, 1.9)}, {0, 1}, 16},
      {{Power({0}, {1}, 0.6)}, {1, 0.1}, 16},
      {{Power({0}, {1}, 0)}, {0, 1}, 1},
      {{ramp}, {-1, 3}, 3},
      {{ramp}, {0.5, 0.5}, 1},
      {{Stitched({ramp, ramp, Power({1}, {1})}, {0.25, 0.5})}, {0, 1}, 3},
      {{Stitched({ramp, ramp}, {0.3}, {{"Encode", {0.8, 0.2, 0.5, 0.5}}})}, {0, 1}, 2},
      {{Stitched({Power({0}, {1}, 1, {{"Domain", {0, 160}}})}, {})}, {0, 1}, 1},
      {{Stitched({ramp, ramp}, {0.5}), Stitched({ramp, ramp, ramp}, {0.25, 0.75})}, {0, 1}, 4},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    std::vector<Ref<Function>> functions;
    for (const auto& dict : test.dicts) functions.push_back(FunctionOf(dict));
    const std::shared_ptr<const FuncDig> digitised = FuncDig::Combine(functions, test.t);
    EXPECT_LE(digitised->Entries().size(), test.most_entries);
    double covered = 0;
    for (const FuncDigEntry& entry : digitised->Entries()) {
      EXPECT_FALSE(entry.exact);
      // Entries must join without gap or overlap: each starts where the one before ended, and the
      // exchange stores its end for the next.
      EXPECT_NEAR(entry.t.low, std::exchange(covered, entry.t.high), 1e-12);
      // The probes stay off the ends of an entry, since at a jump the value there may belong to
      // either neighbour.
      for (double part = 0.01; part < 1; part += 0.07) {
        for (size_t i = 0; i < functions.size(); ++i) {
          // Entries are laid out over 0 to 1 whatever the interval asked for, so the position is
          // mapped through test.t before the function is evaluated, also when that interval runs
          // backwards.
          const double at = entry.t.At(part);
          ASSERT_NEAR(entry.ValueAt(i, at), functions[i]->Evaluate(test.t.At(at)), 1.1 / 255);
        }
      }
    }
    EXPECT_NEAR(covered, 1, 1e-12);
  }

  // The ramp alone is digitised above, so it is the calculator function beside it that makes the
  // entry exact.
  const std::vector mixed = {FunctionOf(ramp), Calculator(1, 1, "{}")};
  EXPECT_TRUE(FuncDig::Combine(mixed, {})->Entries()[0].exact);
}

// Shadings often repeat a gradient, each with a function of its own.
TEST(FuncDig, IsSharedByFunctionsDefinedAlike) {
  const std::string curve = "\x00\x10\x40\x90\xFF"s;
  const auto form = [](const Ref<TestDict>& dict) {
    return Cast<UniFunc>(FunctionOf(dict).get())->GetFuncDig().get();
  };
  // This function has to outlive the comparisons. The lambda returns a bare address after its own
  // function is gone, and only a form still held keeps its address from being reused.
  const Ref<UniFunc> kept = Cast<UniFunc>(FunctionOf(Sampled(curve)).get());
  const FuncDig* first = kept->GetFuncDig().get();
  EXPECT_EQ(form(Sampled(curve)), first);
  const Ref<TestDict> unlike[] = {
      Sampled("\x00\x10\x40\x90\xFE"s),      Sampled(curve, {{"Decode", {1, 0}}}),
      Sampled(curve, {{"Encode", {4, 0}}}),  Sampled(curve, {{"Domain", {0, 2}}}),
      Sampled(curve, {{"Range", {0, 0.5}}}),
  };
  for (const Ref<TestDict>& dict : unlike) {
    const Ref<UniFunc> function = Cast<UniFunc>(FunctionOf(dict).get());
    const FuncDig& digitised = *function->GetFuncDig();
    EXPECT_NE(&digitised, first) << &dict - unlike;
    const double end = function->GetDomain()[0].high;
    // A separate object is not enough: its last value must also match its own function at the end
    // of the domain.
    EXPECT_NEAR(digitised.Entries().back().c1[0], function->Evaluate(end), 1e-9) << &dict - unlike;
  }

  // And so is the form over a shading's domain, which is made anew only for another domain.
  const auto over = [](const Ref<TestDict>& dict, Interval t) {
    const Ref<Function> functions[] = {FunctionOf(dict)};
    return FuncDig::Combine(functions, t);
  };
  const std::shared_ptr<const FuncDig> forward = over(Sampled(curve), {0, 1});
  EXPECT_EQ(over(Sampled(curve), {0, 1}), forward);
  const std::shared_ptr<const FuncDig> backward = over(Sampled(curve), {1, 0});
  EXPECT_NE(backward, forward);
  EXPECT_EQ(backward->Entries().front().c0, forward->Entries().back().c1);
  EXPECT_NE(over(Sampled("\x00\x10\x40\x90\xFE"s), {0, 1}), forward);
  // A form too long to share is not kept over a domain either, but goes with its last holder.
  std::string long_curve(20000, '\0');
  // The samples climb by 7 and drop back about every 37, a sawtooth that cannot shrink to a few
  // straight entries.
  for (size_t i = 0; i < long_curve.size(); ++i) long_curve[i] = static_cast<char>(i * 7 % 256);
  // The temporary shared pointer dies with this statement, so the weak one expires unless
  // something else still holds the form.
  const std::weak_ptr<const FuncDig> unshared = over(Sampled(long_curve), {0, 1});
  EXPECT_TRUE(unshared.expired());
}

}  // namespace
}  // namespace veltrip
