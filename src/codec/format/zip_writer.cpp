/*
 * Writes each member as a local header, its deflated data, and then the same header once more over
 * the first, when checksum and sizes are known. Meanwhile the matching central headers gather in
 * memory, and Close writes them after the last member, followed by the end record. Positions are
 * taken from the target itself, so it must stand at the end of what has been written whenever a
 * member is added or the archive is closed.
 */
#include "codec/format/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

#include "codec/filter/ffs_flate.h"
#include "codec/format/zip_format.h"
#include "runtime/method_tables.h"
#include "stream/ffs_buf.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr uint16_t kVersion = 20;
// The types of these zeros matter, since Put writes two bytes for the one and four for the other.
constexpr uint16_t kZeroWord = 0;
constexpr uint32_t kZeroLong = 0;

// Name and extra field are views into the caller's ZipName, which must outlive the member.
// Checksum and sizes stay zero until Deflate fills them in.
struct Member {
  std::string_view name;
  ByteView extra;
  uint32_t header_offset = 0;
  uint32_t crc = 0;
  uint32_t compressed_size = 0;
  uint32_t size = 0;
};

// Appends each value in as many bytes as its type has.
template <typename... Integers>
void Put(Buffer<uint8_t>& record, Integers... values) {
  // A uint16_t of 20 is appended as the bytes 20 and 0. The fold over the comma keeps the values
  // in argument order.
  const auto put = [&](auto value) {
    record.resize(record.size() + sizeof value);
    StoreLittleEndian<decltype(value)>(record.end() - sizeof value, value);
  };
  (put(values), ...);
}

// The largest value that passes is 0xFFFFFFFE, because 0xFFFFFFFF would tell a reader to look for
// a Zip64 record.
uint32_t AsField(int64_t value) {
  if (value < 0 || value >= zip::kSeeZip64) ERR_Raise(Error::LimitCheck);
  return static_cast<uint32_t>(value);
}

Member Describe(const ZipName& name) {
  // The search stays within the array, so a name without a terminator is found out before its
  // length is used.
  const char* end = std::ranges::find(name.name, '\0');
  if (end == std::end(name.name) || name.extraLength > sizeof name.extra) {
    ERR_Raise(Error::RangeCheck);
  }
  return {{name.name, end}, {name.extra, name.extraLength}};
}

// From the version needed to the length of the extra field, both headers are alike.
void PutCommonFields(Buffer<uint8_t>& record, const Member& member) {
  // These fields take 26 bytes. With the signature they make the 30 bytes of a local header.
  Put(record, kVersion, /*flags=*/kZeroWord, zip::kDeflated, /*time and date=*/kZeroLong,
      member.crc, member.compressed_size, member.size, static_cast<uint16_t>(member.name.size()),
      static_cast<uint16_t>(member.extra.size()));
}

// The length depends on the name and the extra field alone, so the header written the second time
// covers exactly the first and leaves the data behind it intact.
Buffer<uint8_t> LocalHeader(const Member& member) {
  Buffer<uint8_t> record;
  Put(record, zip::kLocalHeaderSignature);
  PutCommonFields(record, member);
  record.append(AsBytes(member.name));
  record.append(member.extra);
  return record;
}

void PutCentralHeader(Buffer<uint8_t>& directory, const Member& member) {
  Put(directory, zip::kCentralHeaderSignature, kVersion);
  PutCommonFields(directory, member);
  Put(directory, /*comment length=*/kZeroWord, /*disk=*/kZeroWord,
      /*internal attributes=*/kZeroWord, /*external attributes=*/kZeroLong, member.header_offset);
  directory.append(AsBytes(member.name));
  directory.append(member.extra);
}

void Deflate(FFs& source, const Ref<FFs>& target, Member& member) {
  const int64_t start = target->Tell();
  const Ref<FFs> encoder = FFsFlate::OpenRaw(target, FFS_WRITE);
  if (!encoder) ERR_Raise(Error::OutOfMemory);
  for (ByteView block = source.Available(); !block.empty(); block = source.Available()) {
    // The sum is made in 64 bits and checked before it is narrowed, so a source that is too long
    // raises LimitCheck instead of wrapping the size.
    member.size = AsField(member.size + std::ssize(block));
    member.crc = static_cast<uint32_t>(crc32_z(member.crc, block.data(), block.size()));
    encoder->Write(block);
    source.Consume(block.size());
  }
  // Deflate holds output back until the stream is finished, so the encoder must be closed before
  // the position is read.
  encoder->Close();
  member.compressed_size = AsField(target->Tell() - start);
}

}  // namespace

ZipW::ZipW(Ref<FFs> target) : target_(std::move(target)) {}

ZipW::~ZipW() {
  // After an explicit Close this does nothing, as the target is already null.
  WarnOnError([this] { Close(); });
}

void ZipW::FillTables(MethodTables& tables) {
  tables.ClassSlots<&Create>(GCO_CLASS_SLOTS);
  tables.InstanceSlots<&Self::AddFile, &Self::AddBuffer, &Self::Add>(GCO_INSTANCE_SLOTS);
}

Ref<ZipW> ZipW::Create(const std::string& path) {
  Ref<FFs> target = FFS_Create(path);
  return target ? Make<ZipW>(std::move(target)) : nullptr;
}

void ZipW::AddFile(const ZipName& name) {
  // The name serves both as the path to open and as the name in the archive.
  const Ref<FFs> source = FFS_Open(std::string(Describe(name).name));
  if (!source) ERR_Raise(ZipError::UnknownFile);
  Add(name, *source);
}

void ZipW::AddBuffer(const ZipName& name, const uint8_t* data, size_t size) {
  // Null data with size zero is accepted and gives an empty member.
  if (!data && size != 0) ERR_Raise(ZipError::BufferFile);
  Add(name, *FFsBuf::New(ByteView(data, size)));
}

void ZipW::Add(const ZipName& name, FFs& source) {
  if (!target_) ERR_Raise(Error::IOError);
  // Stops the 16-bit count from wrapping to zero.
  if (member_count_ == UINT16_MAX) ERR_Raise(Error::LimitCheck);
  // A bad name raises here, before anything has been written.
  Member member = Describe(name);
  member.header_offset = AsField(target_->Tell());
  target_->Write(LocalHeader(member));
  Deflate(source, target_, member);

  // The header is written again now that the sizes are known.
  const uint32_t end = AsField(target_->Tell());
  if (!target_->Seek(member.header_offset)) ERR_Raise(Error::IOError);
  target_->Write(LocalHeader(member));
  // Back to the end, where the next member or the directory goes.
  target_->Seek(end);
  // The directory and the count change together and last, so a member that raised on the way is
  // not listed.
  PutCentralHeader(directory_, member);
  ++member_count_;
}

void ZipW::Close() {
  // The target is given up first, so a second call, or the destructor after an error in this one,
  // finds nothing to do.
  const Ref<FFs> target = std::exchange(target_, nullptr);
  if (!target) return;
  // The arguments are evaluated before Put appends, so the size counts the central headers without
  // this end record. The target's position is where the directory is about to start.
  Put(directory_, zip::kEndRecordSignature, /*disks=*/kZeroLong, member_count_, member_count_,
      AsField(std::ssize(directory_)), AsField(target->Tell()), /*comment length=*/kZeroWord);
  target->Write(directory_);
  target->Close();
}

}  // namespace veltrip
