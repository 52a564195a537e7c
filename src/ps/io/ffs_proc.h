// A PostScript procedure as a stream. As a source it is called for strings until it answers an
// empty one. As a target it is given each filled string and true, and answers the next to fill.
// The stream must be closed no later than the save level at which it was made is restored.
#pragma once

#include "ps/core/calling_stream.h"
#include "ps/core/context.h"

namespace veltrip {

class FFsProc final : public PsCallingStream {
  GCO_CLASS(FFsProc, PsCallingStream);

 public:
  static Ref<FFs> New(PsiContext& ctx, const PsObject& procedure, StreamMode mode = FFS_READ);

  // A target that has been called is called once more, with an empty string and false.
  void Close() override;

 private:
  FFsProc(PsiContext& ctx, const PsObject& procedure, StreamMode mode);

  int Fill() override;
  void FlushBuffer() override;
  PsObject RunProcedure();
  PsObject CallTarget(const PsObject& string);
  void Send(ByteView& bytes);

  PsiContext& ctx_;
  PsObject procedure_;
  // An array that holds the string to fill next, so that `restore` takes away one that it frees.
  PsObject target_holder_;
  veltrip::Buffer<uint8_t> result_;  // a copy, since other sources may share the procedure's string
};

}  // namespace veltrip
