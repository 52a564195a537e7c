// A stream whose buffer is a whole file mapped into memory.
#pragma once

#include <string>

#include "platform/file.h"
#include "stream/ffs.h"

namespace veltrip {

class FFsMMap final : public FFs {
  GCO_CLASS(FFsMMap, FFs);

 public:
  // For reading; also tries the search path. Null for a missing or empty file.
  static Ref<FFsMMap> Open(const std::string& path);
  // A new file of a fixed size, for writing and reading back. Null when there is no room for it.
  static Ref<FFsMMap> Create(const std::string& path, int64_t size);

  // The whole file, until Close. After Open, changes do not reach the file.
  ByteSpan View() const { return mapping_.bytes(); }

  void Close() override;
  void Flush() override;
  // Moves the read position, stopping at the edges of the data.
  bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN) override;
  int64_t Tell() override;
  int64_t Length() override { return static_cast<int64_t>(BufferSize); }

 private:
  FFsMMap(platform::MappedFile mapping, StreamMode mode);

  int Fill() override;

  platform::MappedFile mapping_;
};

}  // namespace veltrip
