// Reading zip archives: ZipR walks the central directory, and ZipAr finds members by name.
// Zip64 archives can be read as long as everything lies within the first 4 GB.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "stream/ffs.h"
#include "veltrip/zip.h"

namespace veltrip {

class ZipR final : public Generic {
  GCO_CLASS(ZipR, Generic);

 public:
  static constexpr SlotCounts kSlots{6, 8};

  // Null for what is not a zip archive.
  static Ref<ZipR> Open(const std::string& path);
  static Ref<ZipR> FromStream(Ref<FFs> archive);

  // Null at the end of the directory. An entry is valid until the next of these calls.
  const ZipEntry* First();
  const ZipEntry* Next();
  const ZipEntry* EntryAt(int index);
  // A deflated member is inflated; any other comes as it is stored.
  Ref<FFs> OpenEntry(const ZipEntry& entry);

 private:
  ZipR(Ref<FFs> archive, int64_t directory_position);

  static void FillTables(MethodTables& tables);

  void ReadLocalHeader();

  Ref<FFs> archive_;
  int64_t directory_position_ = 0;
  int64_t next_position_ = 0;
  ZipEntry entry_{};
  std::string name_;
  std::vector<uint8_t> extra_;
};

class ZipAr final : public Generic {
  GCO_CLASS(ZipAr, Generic);

 public:
  static constexpr SlotCounts kSlots{6, 5};

  static Ref<ZipAr> Open(const std::string& path);
  explicit ZipAr(Ref<ZipR> reader);

  // The first file of exactly that name, or null.
  Ref<FFs> OpenByName(std::string_view name);

 private:
  static void FactoryInit();
  static void FillTables(MethodTables& tables);

  Ref<ZipR> reader_;
  std::map<std::string, ZipEntry, std::less<>> files_;
};

}  // namespace veltrip
