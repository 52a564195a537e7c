// A started interpreter for tests: runs a program, and answers its stack or its error as text.
//
//   ExpectResults({{"1 2 add", "3"}, {"1 (a) add", "1 (a) !typecheck"}});
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ps/core/context.h"

namespace veltrip {

class PsMachine {
 public:
  // Without a driver, one that accepts every request and draws nothing is used: 72 dots to the
  // inch, 612 by 792, in RGB.
  explicit PsMachine(Ref<PsiDriver> driver = nullptr);
  ~PsMachine();

  // Runs `program` as a file, inside a `stopped`. Answers the operand stack in `==` form, bottom
  // first, followed after an error by "!" and the error's name; then clears the stack.
  std::string Run(std::string_view program);
  // What has been written to standard output and standard error since the last call.
  std::string TakeOutput();

  PsiContext ctx;
};

struct PsCase {
  std::string_view program;
  std::string_view expected;  // as PsMachine::Run answers; "... !name" checks only the error
};

// Runs each case on a machine of its own, after `prolog`.
void ExpectResults(std::initializer_list<PsCase> cases, std::string_view prolog = "");

}  // namespace veltrip
