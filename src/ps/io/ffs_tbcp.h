// Takes a printer's framing off a job: the universal exit sequence, the PJL lines and "!R!" command
// blocks at the start of a job, and the quoting of the tagged binary protocol once it is on.
#pragma once

#include "stream/ffs_filter.h"

namespace veltrip {

class FFsTbcp final : public FFswEOD {
  GCO_CLASS(FFsTbcp, FFswEOD);

 public:
  // Null unless the source can be read.
  static Ref<FFsTbcp> Open(Ref<FFs> source);

  // Positions are those of the source.
  bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN) override;
  int64_t Length() override { return File->Length(); }

 private:
  enum class Quoting {
    kOff,
    kOn,
    kSuspended,  // by a seek; the switch is then recognised anywhere
  };

  explicit FFsTbcp(Ref<FFs> source);

  int Fill() override;
  void Decode(uint8_t byte, size_t& count);
  void DecodeEscape(size_t& count);
  bool TakeFraming(uint8_t byte);
  void SkipPjlLines();
  void SkipCommandBlock();
  uint8_t Unquote();

  Quoting quoting_ = Quoting::kOff;
  bool job_start_ = true;  // nothing but white space has been passed on since the job began
};

}  // namespace veltrip
