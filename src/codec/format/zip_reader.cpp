/*
 * Finds the central directory of an archive from the records at its end, then walks it one header
 * at a time. FromStream checks the start and locates the directory, First goes back to its
 * beginning, and Next parses the header at the current position and moves past it. Both answer a
 * pointer to the same entry, whose name and extra field lie in buffers of the reader, so the
 * following step overwrites all three. ZipAr makes that walk once, when it is built, and keeps by
 * name what OpenEntry needs later.
 */
#include "codec/format/zip_reader.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "codec/filter/ffs_flate.h"
#include "codec/format/zip_format.h"
#include "codec/format/zip_writer.h"
#include "runtime/method_tables.h"
#include "stream/ffs_mask.h"
#include "stream/services.h"

namespace veltrip {
namespace {

// Where the fields lie in each kind of record.
enum CentralHeader {
  kFlagsAt = 8,
  kMethodAt = 10,
  kCompressedSizeAt = 20,
  kUncompressedSizeAt = 24,
  kNameLengthAt = 28,
  kExtraLengthAt = 30,
  kCommentLengthAt = 32,
  kHeaderOffsetAt = 42,
  kCentralHeaderSize = 46,
};
enum LocalHeader { kLocalNameLengthAt = 26, kLocalExtraLengthAt = 28, kLocalHeaderSize = 30 };
// The first offset counts from the end record, the second from the Zip64 locator, and the third
// from the Zip64 end record to which the locator points.
enum EndRecords { kDirectoryAt = 16, kZip64EndRecordAt = 8, kZip64DirectoryAt = 48 };

// What lies beyond the end of the archive reads as zeros.
std::vector<uint8_t> ReadAt(FFs& archive, int64_t position, size_t size) {
  // The result has the full size even when the archive is shorter, so callers load fields at fixed
  // offsets without checking lengths. Zeros match none of the signatures, which is how a walk past
  // the end stops.
  std::vector<uint8_t> bytes(size);
  if (position < archive.Length() && archive.Seek(position)) archive.Read(bytes);
  return bytes;
}

uint32_t LongAt(FFs& archive, int64_t position) {
  return LoadLittleEndian<uint32_t>(ReadAt(archive, position, sizeof(uint32_t)).data());
}

// The last record with the signature near the end of the archive.
std::optional<int64_t> FindNearEnd(FFs& archive, uint32_t signature) {
  // For an archive of 10000 bytes the search starts at 9488, and a match at 490 in the tail
  // answers 9978. An archive shorter than the window is searched from 0, its tail filled up with
  // zeros.
  constexpr int64_t kSearchedSize = 512;
  const int64_t start = std::max<int64_t>(archive.Length() - kSearchedSize, 0);
  const std::vector<uint8_t> tail = ReadAt(archive, start, kSearchedSize);
  // Going backwards makes the match nearest the end win over the same four bytes occurring
  // earlier, for instance in member data.
  for (int64_t at = kSearchedSize - int64_t{sizeof signature}; at >= 0; --at) {
    if (LoadLittleEndian<uint32_t>(&tail[at]) == signature) return start + at;
  }
  return std::nullopt;
}

std::optional<int64_t> FindDirectory(FFs& archive) {
  const std::optional<int64_t> end_record = FindNearEnd(archive, zip::kEndRecordSignature);
  if (!end_record) return std::nullopt;
  const uint32_t position = LongAt(archive, *end_record + kDirectoryAt);
  // An ordinary archive ends the search here. The marker value instead sends it through the Zip64
  // locator to the Zip64 end record.
  if (position != zip::kSeeZip64) return position;
  const std::optional<int64_t> locator = FindNearEnd(archive, zip::kZip64LocatorSignature);
  if (!locator) return std::nullopt;
  // Both positions are 64-bit in the archive, and their low halves are read here. The sum is made
  // in 64 bits, so it cannot wrap.
  return LongAt(archive,
                int64_t{LongAt(archive, *locator + kZip64EndRecordAt)} + kZip64DirectoryAt);
}

// The Zip64 block holds, in this order, just those values that did not fit their own fields.
void TakeZip64Values(ByteView extra, ZipEntry& entry) {
  constexpr uint16_t kZip64Block = 1;
  constexpr size_t kBlockHeaderSize = 4;
  while (extra.size() >= kBlockHeaderSize) {
    const auto id = LoadLittleEndian<uint16_t>(extra.data());
    const size_t size = LoadLittleEndian<uint16_t>(extra.data() + sizeof id);
    extra = extra.subspan(kBlockHeaderSize);
    // A block that claims more than is left is cut to the rest, which keeps both subspan calls
    // within the field.
    ByteView block = extra.first(std::min(size, extra.size()));
    extra = extra.subspan(block.size());
    if (id != kZip64Block) continue;
    // The order of this list is the order in the block. A field that holds its own value takes no
    // room there and is passed over without advancing: if just headerOffset has the marker, the
    // first eight bytes are its value.
    for (uint32_t* field : {&entry.uncompressedSize, &entry.compressedSize, &entry.headerOffset}) {
      if (*field != zip::kSeeZip64 || block.size() < sizeof(uint64_t)) continue;
      *field = LoadLittleEndian<uint32_t>(block.data());
      // The value takes eight bytes in the block although four were loaded, so the next one starts
      // eight further on.
      block = block.subspan(sizeof(uint64_t));
    }
  }
}

}  // namespace

// The walk starts at the directory, so a Next without a First before it answers the first entry.
ZipR::ZipR(Ref<FFs> archive, int64_t directory_position)
    : archive_(std::move(archive)),
      directory_position_(directory_position),
      next_position_(directory_position) {}

void ZipR::FillTables(MethodTables& tables) {
  tables.ClassSlots<&Open>(GCO_CLASS_SLOTS);
  tables.InstanceSlots<&Self::First, &Self::Next, &Self::EntryAt, &Self::OpenEntry>(
      GCO_INSTANCE_SLOTS);
}

Ref<ZipR> ZipR::Open(const std::string& path) { return FromStream(FFS_Open(path)); }

Ref<ZipR> ZipR::FromStream(Ref<FFs> archive) {
  // Reading jumps between the end, the directory and the local headers, so a stream without random
  // access is refused.
  if (!archive || !archive->IsRandom()) return nullptr;
  const uint32_t signature = LongAt(*archive, 0);
  // An archive without members begins with its end record. It opens normally, and First then finds
  // no central header and answers null.
  if (signature != zip::kLocalHeaderSignature && signature != zip::kCentralHeaderSignature &&
      signature != zip::kEndRecordSignature) {
    return nullptr;
  }
  const std::optional<int64_t> directory = FindDirectory(*archive);
  return directory ? Make<ZipR>(std::move(archive), *directory) : nullptr;
}

const ZipEntry* ZipR::First() {
  next_position_ = directory_position_;
  return Next();
}

const ZipEntry* ZipR::Next() {
  const std::vector<uint8_t> header = ReadAt(*archive_, next_position_, kCentralHeaderSize);
  const auto word = [&](int at) { return LoadLittleEndian<uint16_t>(&header[at]); };
  const auto long_word = [&](int at) { return LoadLittleEndian<uint32_t>(&header[at]); };
  // Another signature ends the walk. The position stays where it is, so further calls answer null
  // again.
  if (long_word(0) != zip::kCentralHeaderSignature) return nullptr;

  const int64_t name_position = next_position_ + kCentralHeaderSize;
  const int64_t extra_position = name_position + word(kNameLengthAt);
  // Name, extra field and comment follow the fixed part in this order. With a header at 1000, a
  // name of 8 bytes, 4 extra bytes and no comment, the name is at 1046, the extra field at 1054
  // and the next header at 1058.
  next_position_ = extra_position + word(kExtraLengthAt) + word(kCommentLengthAt);
  name_ = AsText(ReadAt(*archive_, name_position, word(kNameLengthAt)));
  entry_ = {.name = name_.c_str(),
            .flags = word(kFlagsAt),
            .method = word(kMethodAt),
            .uncompressedSize = long_word(kUncompressedSizeAt),
            .compressedSize = long_word(kCompressedSizeAt),
            .headerOffset = long_word(kHeaderOffsetAt)};
  // This has to come before the local header is read, because the position of that header may
  // itself be in the Zip64 block.
  TakeZip64Values(ReadAt(*archive_, extra_position, word(kExtraLengthAt)), entry_);
  ReadLocalHeader();
  return &entry_;
}

// The data begins after the local header, whose name and extra lengths may differ from those in
// the directory, so they are read afresh. A header at 0 with a name of 8 bytes and no extra field
// puts the data at 38. The extra field that callers see is the local one.
void ZipR::ReadLocalHeader() {
  const std::vector<uint8_t> header = ReadAt(*archive_, entry_.headerOffset, kLocalHeaderSize);
  const int64_t extra_position = int64_t{entry_.headerOffset} + kLocalHeaderSize +
                                 LoadLittleEndian<uint16_t>(&header[kLocalNameLengthAt]);
  entry_.extraLength = LoadLittleEndian<uint16_t>(&header[kLocalExtraLengthAt]);
  extra_ = ReadAt(*archive_, extra_position, entry_.extraLength);
  entry_.extra = extra_.empty() ? nullptr : extra_.data();
  entry_.dataOffset = extra_position + entry_.extraLength;
}

// Walks from the start each time, so the cost grows with the index. It also moves the position
// that Next uses: after EntryAt(2), Next answers the entry with index 3.
const ZipEntry* ZipR::EntryAt(int index) {
  const ZipEntry* entry = index < 0 ? nullptr : First();
  for (; entry && index > 0; --index) entry = Next();
  return entry;
}

// Uses the data offset, the compressed size and the method of the entry and nothing else, which is
// why ZipAr can pass entries that hold just these.
Ref<FFs> ZipR::OpenEntry(const ZipEntry& entry) {
  Ref<FFs> data = FFsMask::New(archive_, entry.dataOffset, entry.compressedSize);
  if (!data || entry.method != zip::kDeflated) return data;
  return FFsFlate::OpenRaw(std::move(data), FFS_READ);
}

ZipAr::ZipAr(Ref<ZipR> reader) : reader_(std::move(reader)) {
  for (const ZipEntry* entry = reader_->First(); entry; entry = reader_->Next()) {
    const std::string_view name = entry->name;
    // Names that end in a slash stand for folders and have no data to open.
    if (name.empty() || name.ends_with('/')) continue;
    // The name is copied into the key, and the pointers of the entry are left out, because they
    // refer to buffers that Next overwrites. As emplace does not replace, the first of several
    // equal names stays.
    files_.emplace(name, ZipEntry{.method = entry->method,
                                  .compressedSize = entry->compressedSize,
                                  .dataOffset = entry->dataOffset});
  }
}

// A plug-in that finds this class finds the other two as well.
void ZipAr::FactoryInit() {
  ZipR::Class();
  ZipW::Class();
}

void ZipAr::FillTables(MethodTables& tables) {
  tables.ClassSlots<&Open>(GCO_CLASS_SLOTS);
  tables.InstanceSlots<&Self::OpenByName>(GCO_INSTANCE_SLOTS);
}

Ref<ZipAr> ZipAr::Open(const std::string& path) {
  Ref<ZipR> reader = ZipR::Open(path);
  return reader ? Make<ZipAr>(std::move(reader)) : nullptr;
}

Ref<FFs> ZipAr::OpenByName(std::string_view name) {
  const auto found = files_.find(name);
  return found == files_.end() ? nullptr : reader_->OpenEntry(found->second);
}

}  // namespace veltrip
