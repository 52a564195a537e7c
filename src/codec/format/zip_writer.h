// Writing a new zip archive of deflated members, without Zip64: an archive that would reach 4 GB
// or 65535 members raises LimitCheck.
#pragma once

#include <string>
#include <vector>

#include "runtime/memory.h"
#include "stream/ffs.h"
#include "veltrip/zip.h"

namespace veltrip {

class ZipW final : public Generic {
  GCO_CLASS(ZipW, Generic);

 public:
  static constexpr SlotCounts kSlots{6, 7};

  // Null when the file cannot be created.
  static Ref<ZipW> Create(const std::string& path);
  // The target must be empty and able to seek.
  explicit ZipW(Ref<FFs> target);
  // Closes the archive if need be; an error is then only a warning.
  ~ZipW() override;

  // These raise RangeCheck for a name without an end, or an extra field longer than its array.
  // Adds the file of that name; raises UnknownFile when it cannot be opened.
  void AddFile(const ZipName& name);
  void AddBuffer(const ZipName& name, const uint8_t* data, size_t size);
  // Adds all that is left of the source.
  void Add(const ZipName& name, FFs& source);
  // Writes the central directory and closes the file.
  void Close();

 private:
  static void FillTables(MethodTables& tables);

  Ref<FFs> target_;  // null once closed
  Buffer<uint8_t> directory_;
  uint16_t member_count_ = 0;
};

}  // namespace veltrip
