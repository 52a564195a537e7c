// Unwraps a printer-job container: records with 20-byte headers, of which the data records carry
// the page description and one kind of job record carries the number of copies.
#pragma once

#include <functional>

#include "stream/ffs_filter.h"

namespace veltrip {

class FFsCanon final : public FFswEOD {
  GCO_CLASS(FFsCanon, FFswEOD);

 public:
  using JobCallback = std::function<void(int copies)>;

  // Whether data that starts with these bytes is a container.
  static bool Probe(ByteView start);
  // Null unless the source can be read at random. The callback may be empty.
  static Ref<FFsCanon> Open(Ref<FFs> source, JobCallback on_copies);

  // Only rewinds; raises "Failure" for any other target.
  bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN) override;

 private:
  FFsCanon(Ref<FFs> source, JobCallback on_copies);

  int Fill() override;
  bool FindDataRecord();
  void ReadJobRecord();

  JobCallback on_copies_;
  size_t remaining_ = 0;  // of the present data record
  bool first_data_ = true;
};

}  // namespace veltrip
