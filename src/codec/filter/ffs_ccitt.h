// The CCITT fax filter: Group 3 and Group 4 coding of rows of 1-bit pixels.
// An invalid code ends the decoded data quietly; two-dimensional data that goes backwards raises.
#pragma once

#include <memory>

#include "codec/filter/ccitt_params.h"
#include "stream/ffs_filter.h"

namespace veltrip {

class FaxDecoder;
class FaxEncoder;

class FFsCcitt final : public FFswEOD {
  GCO_CLASS(FFsCcitt, FFswEOD);

 public:
  // Columns 0 stands for the default; a negative or absurd number raises RangeCheck.
  static Ref<FFsCcitt> Open(Ref<FFs> file, CcittParams params, StreamMode mode);
  static FFsCcitt* CastStream(FFs* stream) { return Cast<FFsCcitt>(stream); }

  ~FFsCcitt() override;

  const CcittParams& GetParams() const { return params_; }
  // A decoder whose data has an end of its own first reads on to that end.
  void Close() override;

 private:
  FFsCcitt(Ref<FFs> file, const CcittParams& params, StreamMode mode);

  int Fill() override;
  void FlushBuffer() override;
  void WriteTrailer() override;

  CcittParams params_;
  std::unique_ptr<FaxDecoder> decoder_;
  std::unique_ptr<FaxEncoder> encoder_;
};

}  // namespace veltrip
