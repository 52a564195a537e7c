// The JBIG2 decoding filter. It decodes a page at a time and delivers its rows, packed, with 0 for
// black and 1 for white, a piece at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "stream/ffs.h"

namespace veltrip {

class FFsJBig2 final : public FFs {
  GCO_CLASS(FFsJBig2, FFs);

 public:
  // Reads both streams to their ends and decodes the first page, so faults in the data raise here.
  // `globals` holds segments that the pages refer to, and may be null. Pages are cut to the rows
  // that hold `bytes_read`, the most that the reader will take.
  static Ref<FFsJBig2> Open(Ref<FFs> file, FFs* globals, uint64_t bytes_read = UINT64_MAX);
  ~FFsJBig2() override;

  // Moves on to the next page of the data, and answers whether there is one.
  bool NextPage();

  FFs* Base() override { return file_->Base(); }
  FFs* Source() override { return file_.get(); }
  int ChainDepth() const override { return file_->ChainDepth() + 1; }

 private:
  struct Decoding;

  FFsJBig2(Ref<FFs> file, FFs* globals, uint64_t bytes_read);

  int Fill() override;

  Ref<FFs> file_;
  std::unique_ptr<Decoding> decoding_;
};

}  // namespace veltrip
