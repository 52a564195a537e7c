// State that a part of the interpreter above the core keeps for each running interpreter, and
// the events that the core tells it of. Derive from PsService, name a slot, and reach the one
// instance with `ctx.Get<T>()`:
//
//   class PsFonts final : public PsService {
//    public:
//     static constexpr PsServiceSlot kSlot = PsServiceSlot::kFonts;
//     explicit PsFonts(PsiContext& ctx);
#pragma once

#include <cstddef>
#include <string_view>

#include "ps/core/object.h"

namespace veltrip {

// Services are told of events in this order, and destroyed in the opposite one, before the VM.
enum class PsServiceSlot { kGraphics, kComments, kImages, kColors, kFonts, kIdioms, kCount };

class PsService {
 public:
  virtual ~PsService() = default;

  // A save level has been opened.
  virtual void OnSave() {}
  // `restore` has passed its checks and will leave `depth` saves open. May run PostScript.
  virtual void BeforeRestore(size_t /*depth*/) {}
  // The levels above `depth` are about to be freed: drop every PsObject of theirs (those whose
  // Level() is `first_level` or more). Must not run PostScript.
  virtual void OnRestore(size_t /*depth*/, PsLevel /*first_level*/) {}
  // The restore is complete. May run or schedule PostScript.
  virtual void AfterRestore() {}
  // The scanner has read a comment from a file: its text after the first "%".
  virtual void OnComment(std::string_view /*text*/) {}
};

}  // namespace veltrip
