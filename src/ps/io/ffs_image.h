// The data sources of the image operators (files, procedures and strings) as streams of plain rows.
// They are for the operator that opened them, and must not be kept after it.
#pragma once

#include <vector>

#include "image/image.h"
#include "ps/core/context.h"

namespace veltrip {

// With `multiple`, `source` is an array of one source for each component. `info` is changed to the
// depth of the samples delivered, which merging and the decoding of image files can alter.
Ref<FFs> FFSIMAGE_OpenDataSource(PsiContext& ctx, ImageInfo& info, const PsObject& source,
                                 bool multiple);

// A string is read again from its start whenever it ends. Raises typecheck for other objects.
Ref<FFs> FFSIMAGE_OpenSingleSource(PsiContext& ctx, const PsObject& source);

// Merges one source for each component into rows of whole pixels, of 8-bit samples; or of 16-bit
// ones, where the sources have more than 8 and the device takes them.
class FFsImageMulti final : public FFs {
  GCO_CLASS(FFsImageMulti, FFs);

 public:
  // Sets the depth in `info` to that of the rows.
  static Ref<FFs> New(PsiContext& ctx, ImageInfo& info, std::span<const PsObject> sources);

 private:
  FFsImageMulti(std::vector<Ref<FFs>> sources, size_t width, int source_bits, bool wide_output);

  int Fill() override;
  size_t ReadPlanes();
  void Spread(ByteView plane, size_t count, uint8_t* out) const;

  std::vector<Ref<FFs>> sources_;
  size_t width_;
  int source_bits_;
  size_t sample_size_;  // in the output
  size_t plane_size_;   // of one source's row
  bool shares_sources_ = false;
  bool ended_ = false;
  veltrip::Buffer<uint8_t> planes_;
};

}  // namespace veltrip
