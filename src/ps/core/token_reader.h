// Reads PostScript objects from program text. A procedure is read whole, as one object.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ps/core/object.h"

namespace veltrip {

class PsiContext;

struct PsToken {
  enum class Kind : uint8_t {
    kPlain,
    kImmediate,  // the value of a //name
    kSequence,   // a binary object sequence: a procedure that runs as soon as it is read
  };

  PsObject object;
  Kind kind = Kind::kPlain;
};

// The next token, or nothing at the end of the data. The stream must be readable.
std::optional<PsToken> PSI_ReadToken(PsiContext& ctx, FFs& stream);
// The same from memory; `text` is advanced past what was read, also when an error is raised.
std::optional<PsToken> PSI_ReadToken(PsiContext& ctx, std::span<const uint8_t>& text);

}  // namespace veltrip
