// Idiom recognition: lets `bind` put a better procedure in the place of a well-known one.
// The pairs of template and replacement come from the IdiomSet resources.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ps/core/context.h"

namespace veltrip {

class Idiomizer final : public PsService {
 public:
  static constexpr PsServiceSlot kSlot = PsServiceSlot::kIdioms;

  explicit Idiomizer(PsiContext& ctx) : ctx_(ctx) {}

  // Recognition begins here, once the user parameters and the resource categories exist.
  void Start();
  // The replacement for a bound procedure, if it is an idiom.
  std::optional<PsObject> Match(const PsObject& procedure);

  void OnRestore(size_t depth, PsLevel first_level) override;

 private:
  struct Idiom {
    PsObject pattern;
    PsObject replacement;
  };

  void CollectIdioms();

  PsiContext& ctx_;
  const PsDict* user_parameters_ = nullptr;
  const PsDict* idiom_sets_ = nullptr;
  std::optional<uint32_t> collected_serial_;  // of `idiom_sets_`, when `idioms_` was made
  std::vector<Idiom> idioms_;
};

}  // namespace veltrip
