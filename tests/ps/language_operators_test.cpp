/*
 * Feeds short PostScript programs to ExpectResults and compares the stack or error left behind
 * with the expected text. An error case also lists the operands still on the stack, which pins
 * what an operator has popped before it fails; expected text that starts with `...` leaves that
 * part open. Each case gets a fresh machine, so definitions and operands cannot pass from one to
 * the next. Two tests run the same programs again inside a procedure, and one of them inside a
 * loop too, because the answer has to be the same whichever way the code is reached.
 */
#include <gtest/gtest.h>

#include <string>

#include "ps/ps_machine.h"

namespace veltrip {
namespace {

// The roll amount is reduced modulo the count, with negative amounts wrapping round: 7 over 3
// elements is 1, and -2147483648 over 3 is also 1, so 1 2 3 becomes 3 1 2 and then 2 3 1.
// Underflow in index and roll leaves their own counts popped, while a rangecheck leaves the
// operands in place.
TEST(Operators, OperandStack) {
  ExpectResults({
      {"1 2 exch dup 2 index count", "2 1 1 2 4"},
      {"1 2 3 3 1 roll", "3 1 2"},
      {"1 2 3 3 -1 roll", "2 3 1"},
      {"1 2 3 3 7 roll 0 5 roll 3 -2147483648 roll", "2 3 1"},
      {"1 2 2 copy 0 copy", "1 2 1 2"},
      {"0 mark 1 2 counttomark", "0 -mark- 1 2 2"},
      {"0 mark 1 2 cleartomark", "0"},
      {"1 exch", "1 !stackunderflow"},
      {"1 5 index", "1 !stackunderflow"},
      {"1 2 1 roll", "1 !stackunderflow"},
      {"1 2 copy", "1 2 !rangecheck"},
      {"1 -1 copy", "1 -1 !rangecheck"},
      {"1 counttomark", "1 !unmatchedmark"},
  });
}

// An interval shares storage with its array: the two nested getintervals reach elements 2 and 3 of
// the first array, so `0 9 put` turns its 3 into 9. The two overlapping putintervals shift by one
// in opposite directions, which a copy that runs one fixed way would get wrong in one of them. A
// start and count of 2147483647 must be refused although their sum does not fit in 32 bits.
TEST(Operators, Arrays) {
  ExpectResults({
      {"2 array 0 array", "[null null] []"},
      {"[1 2 3] dup 1 (x) put dup 1 get exch length", "(x) 3"},
      {"[1 2] aload 3 4 3 -1 roll astore", "1 2 [3 4]"},
      {"[1 2 3 4] dup 1 3 getinterval 1 2 getinterval 0 9 put", "[1 2 9 4]"},
      {"[1 2] [0 0 0] copy", "[1 2]"},
      {"[1 2 3 4] dup 1 1 index 0 3 getinterval putinterval", "[1 1 2 3]"},
      {"[1 2 3 4] dup 0 1 index 1 3 getinterval putinterval", "[2 3 4 4]"},
      {"1 2 2 packedarray dup type 1 index wcheck", "[1 2] packedarraytype false"},
      {"true setpacking {1} type", "packedarraytype"},
      {"-1 array", "-1 !rangecheck"},
      {"65536 array", "65536 !rangecheck"},
      {"[1] 1 get", "[1] 1 !rangecheck"},
      {"[1] 0.0 get", "[1] 0.0 !typecheck"},
      {"[1 2 3] 1 -1 getinterval", "[1 2 3] 1 -1 !rangecheck"},
      {"[1 2 3] 2147483647 2147483647 getinterval", "... !rangecheck"},
      {"[1 2 3] [0 0] copy", "[1 2 3] [0 0] !rangecheck"},
      {"[1] readonly 0 2 put", "[1] 0 2 !invalidaccess"},
      {"1 2 array astore", "1 [null null] !stackunderflow"},
      {"1 ]", "1 !unmatchedmark"},
  });
}

// Putting 300 keeps the low byte, 44, which is a comma. A successful search leaves the rest, the
// match, the part before it and true, in that order. Backslashes pass through two literals: four
// in the C++ source are two in the program and one in the string, where it makes wild take the
// star literally. The start of 40000 checks an offset too large for a signed 16-bit number.
TEST(Operators, Strings) {
  ExpectResults({
      {"(ab) dup 0 300 put 2 string", "(,b) (\\000\\000)"},
      {"(abcabc) (bc) search", "(abc) (bc) (a) true"},
      {"(abc) (abcd) search", "(abc) false"},
      {"(abc) (ab) anchorsearch (abc) (b) anchorsearch", "(c) (ab) true (abc) false"},
      {"(x) () anchorsearch", "(x) () true"},
      {"(abc) 3 0 getinterval 65535 string 40000 2 getinterval length", "() 2"},
      {"(ab) readonly dup 0 (c) putinterval", "(cb)"},
      {"(ab) readonly 0 65 put", "(ab) 0 65 !invalidaccess"},
      {"(ab) 1 (cd) putinterval", "(ab) 1 (cd) !rangecheck"},
      {"(ab) 0 [1] putinterval", "... !typecheck"},
      {"-1 string", "-1 !limitcheck"},
      {"65536 string", "65536 !limitcheck"},
      {"(abc.ps) (*.ps) wild (a.ps.ps) (*.ps) wild", "(abc.ps) true (a.ps.ps) false"},
      {"/ab (a?) wild /a (a?) wild (a*b) (a\\\\*b) wild", "/ab true /a false (a*b) true"},
      {"<214178> quarkxupl", "(\\001x)"},
  });
}

// String keys become names when stored, so changing the string afterwards does not move the entry,
// while 1 and 1.0 stay separate keys. The maxlength case pins growth from 2 to 6 to 14, twice the
// old size plus two each time. Removing the even keys out of 1000 checks that the odd ones are
// still found past the gaps. The `store` case changes /a where it is already defined, but puts the
// unknown /b in the current dictionary, which `end` then drops.
TEST(Operators, Dictionaries) {
  ExpectResults({
      {"<< /a 1 (b) 2 >> dup (a) get exch /b get", "1 2"},
      {"<< 1 /int 1.0 /real >> dup 1 get exch 1.0 get", "/int /real"},
      {"/d 0 dict def 0 1 6 { d exch 0 put d maxlength } for", "2 2 6 6 6 6 14"},
      {"/s (k) def /d << s 1 >> def s 0 (x) putinterval d /k known d /x known", "true false"},
      {"/d 0 dict def 0 1 999 { d exch dup put } for 0 2 999 { d exch undef } for "
       "d length d 7 get d 8 known",
       "500 7 false"},
      {"/a 1 def 1 dict begin /a 2 store /b 3 store end a /b where", "2 false"},
      {"/add where exch systemdict eq", "true true"},
      {"1 dict begin countdictstack cleardictstack 5 array dictstack length", "4 3"},
      {"<< /a 1 >> << /b 2 >> copy length", "2"},
      {"0 dict readonly dup /a 1 put dup wcheck exch length", "false 1"},
      {"end", "!dictstackunderflow"},
      {"<< /a >>", "-mark- /a !rangecheck"},
      {"0 dict /a get", "-dict- /a !undefined"},
      {"/nothing load", "/nothing !undefined"},
      {"-1 dict", "-1 !limitcheck"},
      {"{ 0 dict begin } loop", "-dict- !dictstackoverflow"},
  });
}

// Whether read from a file, run by a procedure or by the rounds of a loop.
TEST(Operators, NamesAreLookedUpAfreshAfterEveryKindOfChange) {
  // Each program changes what a name means and reads it again, so a remembered lookup that was not
  // dropped would give the old value. The changes are begin and end, def, store, undef, restore, a
  // dictionary that grows, and a first definition after a failed lookup.
  constexpr PsCase kCases[] = {
      {"a d begin a end a", "1 2 1"},
      {"a big begin a end a", "1 3 1"},
      {"0 dict begin a /a 4 def a currentdict /a undef a end", "1 4 1"},
      {"d begin a 0 1 99 { dup def } for /a 5 def a end", "2 5"},
      {"/s save def 0 dict begin end /a 6 def a s restore a", "6 1"},
      {"d begin /s save def d /a undef a s restore a end", "1 2"},
      {"{ b } stopped /b 7 def b", "true 7"},
      {"{ b } stopped pop { b } stopped /b 8 def b", "true 8"},
      {"d begin a /a 9 store a end a 0 dict begin /a 10 store a end a", "2 9 1 10 10"},
      {"/a { 11 } def a { 12 } d /a 3 -1 roll put d begin a end a", "11 12 11"},
  };
  // The name a is 1 in userdict, 2 in d and 3 in big, so a result tells which dictionary answered.
  // The loop adds 100 integer keys to big, each its own value, to make it a much larger table than
  // d.
  constexpr std::string_view kProlog =
      "/a 1 def /d << /a 2 >> def /big << /a 3 0 1 99 { dup } for >> def";
  for (const PsCase& test : kCases) {
    const std::string program(test.program);
    // The loop form runs the program once: the first round clears `once`, and the second sees that
    // and exits. Clearing it before the program matters, since a restore inside the program then
    // goes back to false and not to true. The joined strings are temporaries that last until this
    // call ends, which is as long as the string_views in PsCase need them.
    ExpectResults({test,
                   {"{ " + program + " } exec", test.expected},
                   {"/once true def { once not { exit } if /once false def " + program + " } loop",
                    test.expected}},
                  kProlog);
  }
}

// The dictionary cases change or re-enter the dictionary while it is being walked. Three entries
// walked inside a walk of the same three count 9, an entry removed before its turn is not visited,
// and the 100 keys added during the fifth case do not show up in the count. The key order /a /b /d
// /c is pinned too, so a change to hashing or table size can alter it.
TEST(Operators, Forall) {
  ExpectResults({
      {"[1 2] {} forall (a) {} forall << /k 3 >> {} forall", "1 2 97 /k 3"},
      {"[1 2 3] { dup 2 eq { exit } if } forall", "1 2"},
      {"/d << /a 1 /b 2 /c 3 >> def 0 d { pop pop d { pop pop 1 add } forall } forall", "9"},
      {"/d << /a 1 /b 2 >> def 0 d { pop pop 1 add d /a undef d /b undef } forall", "1"},
      {"/d << /a 1 >> def 0 d { pop pop 1 add 0 1 99 { d exch 0 put } for } forall", "1"},
      {"[ << /a 0 /b 0 /c 0 /d 0 >> { pop } forall ]", "[/a /b /d /c]"},
      {"1 {} forall", "1 {} !typecheck"},
  });
}

// Counting up to 2147483647 must stop without stepping past the largest integer. The equal depths
// 7 7 7 show that each round of a loop starts with the execution stack as it was, and `exit`
// through nested procedures must unwind to the loop. It cannot pass a `stopped`: there it raises
// invalidexit, which the `stopped` catches, and the outer `exit` then ends the loop.
TEST(Operators, Control) {
  ExpectResults({
      {"true {1} if false {2} if false {3} {4} ifelse", "1 4"},
      {"1.0 1 3 {} for 1 0.5 2 {} for 2 -1 1 {} for 1 1 0 {} for", "1 2 3 1.0 1.5 2.0 2 1"},
      {"2147483646 1 2147483647 {} for", "2147483646 2147483647"},
      {"2 {7} repeat 0 {8} repeat", "7 7"},
      {"0 { 1 add dup 3 eq { exit } if } loop", "3"},
      {"0 { countexecstack exch 1 add dup 3 eq { exit } if } loop", "7 7 7 3"},
      {"0 { 1 add dup 3 eq { (x) add } if } loop", "3 (x) !typecheck"},
      {"0 { 1 add { 1 add } exec dup 6 ge { exit } if } loop 0 2 { { 1 add exit } loop } repeat",
       "6 2"},
      {"{ 1 stop 2 } stopped { 3 } stopped { { exit } loop } sysstopped", "1 true 3 false false"},
      {"{ {1} } exec (2 3 add) cvx exec /x exec 4 /dup cvx exec", "{1} 5 /x 4 4"},
      {"insidemacro { insidemacro } exec", "false true"},
      {"countexecstack { countexecstack } exec sub realtime type usertime type serialnumber type",
       "-1 integertype integertype integertype"},
      {"{ { exit } stopped pop exit } loop $error /errorname get", "/invalidexit"},
      {"-1 {} repeat", "-1 {} !rangecheck"},
      {"true [] if", "true [] !typecheck"},
      {"1 quit 2", "1 !quit"},
  });
}

// Integer results that do not fit in 32 bits become reals, except that idiv reports
// undefinedresult. Halves round upwards, so -3.5 gives -3.0, and mod takes the sign of its
// dividend. A right shift fills with zeros, so -8 shifted by -1 is 2147483644, and a shift by 32
// has to give 0 although C++ does not define it for a 32-bit value. Each rand is the previous
// number times 16807 modulo 2147483647, starting from 1.
TEST(Operators, Arithmetic) {
  ExpectResults({
      {"1 2 add 1 2.5 sub 2 3 mul 1 2 div -3 abs 3 neg", "3 -1.5 6 0.5 3 -3"},
      {"2147483647 1 add type -2147483648 neg type 65536 dup mul type",
       "realtype realtype realtype"},
      {"-7 2 idiv -7 2 mod 7 -2 mod -2147483648 -1 mod", "-3 -1 1 0"},
      {"-3.5 round 2.5 round -0.4 round -2.5 floor -2.5 ceiling -2.5 truncate 4 floor",
       "-3.0 3.0 0.0 -3.0 -2.0 -2.0 4"},
      {"1 0 atan -1 0 atan -8 3 exp 9 sqrt 100 log 1 ln 30 sin 60 cos",
       "90.0 270.0 -512.0 3.0 2.0 0.0 0.5 0.5"},
      {"1 31 bitshift 1 32 bitshift -8 -1 bitshift", "-2147483648 0 2147483644"},
      {"12 10 and 12 10 or 12 10 xor 0 not true false or true not", "8 14 6 -1 true false"},
      {"rand rand rand -2147483648 srand rrand", "16807 282475249 1622650073 3"},
      {"1 (a) add", "1 (a) !typecheck"},
      {"1 true and", "1 true !typecheck"},
      {"1 0 div", "1 0 !undefinedresult"},
      {"1 0 mod", "1 0 !undefinedresult"},
      {"-2147483648 -1 idiv", "... !undefinedresult"},
      {"1e30 1e30 mul", "... !undefinedresult"},
      {"-8 0.5 exp", "-8 0.5 !undefinedresult"},
      {"0 0 atan", "0 0 !undefinedresult"},
      {"-1 sqrt", "-1 !rangecheck"},
      {"0 ln", "0 !rangecheck"},
  });
}

// Strings and names compare by their characters, arrays by identity: an interval that begins at
// the same element but is shorter is not equal. Two integers must be compared as integers, since
// 16777217 and 16777216 are the same number in single precision. Bytes count as unsigned, which
// puts \377 after a.
TEST(Operators, Relations) {
  ExpectResults({
      {"1 1.0 eq (abc) /abc eq [1] [1] eq [1] dup eq null null ne", "true true false true false"},
      {"[1 2] dup 0 1 getinterval eq /a /a cvx eq 1 true eq", "false true false"},
      {"16777217 16777216 gt 1 1.5 le", "true true"},
      {"(ab) (abc) lt (\\377) (a) gt", "true true"},
      {"(abc) 1 lt", "(abc) 1 !typecheck"},
  });
}

// Inside a procedure the commonest operators run in place when their operands allow. That must
// not show in results, in errors or in what either leaves on the stacks.
TEST(Operators, GiveTheSameResultsInsideProcedures) {
  // Good operands stand beside ones that an in-place version has to pass on, such as a string for
  // add or a real for index. A repeated def must still save the old value for restore, and must
  // still refuse a local array in a global dictionary, as the cases with s and g check.
  constexpr PsCase kCases[] = {
      {"1 2 add 1 2.5 sub 2 3 mul 1 2 div 7 2 div", "3 -1.5 6 0.5 3.5"},
      {"2147483647 1 add -2147483648 1 sub 65536 dup mul 0.5 0.25 add",
       "2147483648.000000 -2147483648.000000 4294967296.000000 0.75"},
      {"1e30 1e30 mul", "... !undefinedresult"},
      {"1 0 div", "1 0 !undefinedresult"},
      {"1 (a) add", "1 (a) !typecheck"},
      {"/a 1 sub", "/a 1 !typecheck"},
      {"1 add", "1 !stackunderflow"},
      {"add", "!stackunderflow"},
      {"1 2 lt 2.5 2 gt 1 1.0 ge 3 2 le 16777217 16777216 gt (a) (b) lt",
       "true true true false true true"},
      {"(a) 1 lt", "(a) 1 !typecheck"},
      {"1 1.0 eq /a (a) eq 1 2 ne [1] [1] eq null null ne", "true true true false false"},
      {"true false or 12 10 and 12 10 xor true true xor", "true 8 6 false"},
      {"1 true and", "1 true !typecheck"},
      {"1 2 exch dup 3 1 index pop", "2 1 1 3"},
      {"1 1 index", "1 !stackunderflow"},
      {"1 -1 index", "1 -1 !rangecheck"},
      {"1 1.0 index", "1 1.0 !typecheck"},
      {"exch", "!stackunderflow"},
      {"1 { dup } loop", "... !stackoverflow"},
      // An operand stack that fills up at any element overflows there, and operators still run.
      {"{ { 1 2 pop } loop } stopped pop pop pop count /n exch def clear n", "65022"},
      {"/a 1 def { { a 2 exch } loop } stopped pop pop pop count /n exch def clear n", "65022"},
      {"true {1} if false {2} if true {3} {4} ifelse false {5} {6} ifelse true {} if", "1 3 6"},
      {"1 {2} if", "1 {2} !typecheck"},
      {"true {1} 2 ifelse", "true {1} 2 !typecheck"},
      {"{1} if true {1} ifelse", "{1} !stackunderflow"},
      {"{1} {2} ifelse", "{1} {2} !stackunderflow"},
      {"/r { true { r } if } def r", "... !execstackoverflow"},
      {"/a 1 def a pop /a 2 def a", "2"},
      {"/a 1 def a pop /a def", "/a !stackunderflow"},
      {"/a 1 def a pop 1 dict begin /a 2 def a end a", "2 1"},
      {"/a 0 def /s save def a pop /a 1 def /a 2 def s restore a", "0"},
      {"true setglobal /g 1 dict def false setglobal g begin /k 0 def k pop /k 1 array def end",
       "... !invalidaccess"},
  };
  for (const PsCase& test : kCases) {
    // bind puts operators in place of their names, so they run from the procedure without a
    // lookup. The string has a name of its own because PsCase keeps only a view of it.
    const std::string procedure = "{ " + std::string(test.program) + " } bind exec";
    ExpectResults({test, {procedure, test.expected}});
  }
}

// Reals are written with four significant digits, so -0.123456 becomes -0.1235, and -1 in base 16
// is written as its 32-bit pattern. Access can only be narrowed: readonly after noaccess does not
// make the string readable again. A string of 128 bytes is too long for a name.
TEST(Operators, TypesAndConversions) {
  ExpectResults({
      {"[null 1 1.0 true /a (a) [] 0 dict /add load save] { type } forall mark type",
       "nulltype integertype realtype booleantype nametype stringtype arraytype dicttype "
       "operatortype savetype marktype"},
      {"( 12 ) cvi (-3.9) cvi (16#FF) cvr 3.9 cvi", "12 -3 255.0 3"},
      {"(a) cvn (a) cvx cvn {1} cvlit /a xcheck", "/a a [1] false"},
      {"[1.0 -0.123456 true /add load /a []] { 20 string cvs } forall",
       "(1.0) (-0.1235) (true) (add) (a) (--nostringval--)"},
      {"255 16 9 string cvrs -1 16 9 string cvrs 1.0 10 9 string cvrs", "(FF) (FFFFFFFF) (1)"},
      {"(a) readonly executeonly rcheck (a) noaccess readonly rcheck (a) wcheck",
       "false false true"},
      {"(abc) cvi", "(abc) !syntaxerror"},
      {"3e10 cvi", "... !rangecheck"},
      {"/abc (xx) cvs", "/abc (xx) !rangecheck"},
      {"5 1 (x) cvrs", "5 1 (x) !rangecheck"},
      {"128 string cvn", "... !limitcheck"},
      {"1 readonly", "1 !typecheck"},
  });
}

// Only executable names that stand for operators are replaced, in nested procedures too. The first
// bind closes the inner {M}, so the second leaves it alone even though M is an operator by then. A
// fused charpath and stroke leaves a noop behind to keep the length. The array that holds itself
// 40 times checks that the walk ends, and the last case that restore undoes a bind.
TEST(Operators, Bind) {
  ExpectResults({
      {"{ add { sub /mul } findfont other } bind", "{--add-- {--sub-- /mul} findfont other}"},
      {"true setpacking { add } bind", "{--add--}"},
      {"{ add } readonly bind", "{add}"},
      {"{ { M } } bind /M /add load def bind", "{{M}}"},
      {"{ charpath stroke } bind { charpath /stroke } bind",
       "{--charpathstroke-- --noop--} {--charpath-- /stroke}"},
      {"/a 40 array def 0 1 39 { a exch a put } for a bind length", "40"},
      {"/p { add } def save /p load bind pop restore /p load", "{add}"},
  });
}

// Internal operators must refuse to run when a program names them, takes them out of a copy of the
// execution stack or passes a number of its own to callCeeProc.
TEST(Operators, AProgramCannotForgeTheInterpretersOwnState) {
  ExpectResults({
      {"IN_for", "!unregistered"},
      {"1 { 99 array execstack dup length 2 sub get exec } repeat", "!unregistered"},
      {"0 callCeeProc", "0 !invalidaccess"},
      {"/== load 0 get 1 add callCeeProc", "... !invalidaccess"},
      {"(0123456789abcdef) 6 DriverEscape", ""},
  });
}

}  // namespace
}  // namespace veltrip
