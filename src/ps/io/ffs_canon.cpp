/*
 * Strips the record headers from a printer-job container, so that a reader sees the data records
 * as one stream. Fill asks FindDataRecord for the next record when remaining_ is 0, and otherwise
 * delivers from the present one. Job records met on the way go to the callback, so it runs while
 * data is being read, not in Open.
 */
#include "ps/io/ffs_canon.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace veltrip {
namespace {

constexpr std::string_view kRecordMark = "\xCD\xCA\x10";
constexpr size_t kJobRecordLength = 4;
constexpr uint16_t kCopiesKey = 0x07D7;
constexpr char kPclXlStart = ')';
constexpr std::string_view kPclXlAnnouncement = "@PJL ENTER LANGUAGE=PCLXL\r\n";

// The mark is in bytes 0 to 2, the record type in 3, the kind of job record in 4 and 5, the
// big-endian length in 8 and 9, and 0xFFFF in 10 and 11.
struct RecordHeader {
  bool IsValid() const {
    return FFsCanon::Probe(bytes) && LoadBigEndian<uint16_t>(&bytes[10]) == UINT16_MAX;
  }
  bool IsData() const { return bytes[3] == 2; }
  bool IsJob() const { return bytes[4] == 0 && bytes[5] == 0x15 && Length() == kJobRecordLength; }
  size_t Length() const { return LoadBigEndian<uint16_t>(&bytes[8]); }

  std::array<uint8_t, 20> bytes{};
};

}  // namespace

bool FFsCanon::Probe(ByteView start) { return AsText(start).starts_with(kRecordMark); }

Ref<FFsCanon> FFsCanon::Open(Ref<FFs> source, JobCallback on_copies) {
  if (!source->IsRead() || !source->IsRandom()) return nullptr;
  source->Seek(0);
  return Make<FFsCanon>(std::move(source), std::move(on_copies));
}

FFsCanon::FFsCanon(Ref<FFs> source, JobCallback on_copies)
    : FFswEOD(std::move(source), FFS_READ | FFS_RANDOM), on_copies_(std::move(on_copies)) {}

bool FFsCanon::Seek(int64_t offset, SeekOrigin origin) {
  if (offset != 0 || origin != FFS_BEGIN) ERR_Raise(Error::Failure);
  DiscardInput();
  EODFlag = false;
  // With no record open, the next Fill looks for a header at the start. It meets the job records
  // again, and so calls on_copies_ again.
  remaining_ = 0;
  return File->Seek(0);
}

int FFsCanon::Fill() {
  while (!EODFlag && remaining_ == 0) EODFlag = !FindDataRecord();
  if (EODFlag) return EndOfData();
  // PeekC leaves the byte in place and remaining_ is not reduced, so the next Fill delivers the
  // record's data whole, after the announcement.
  if (std::exchange(first_data_, false) && File->PeekC() == kPclXlStart) {
    return Deliver(AsBytes(kPclXlAnnouncement));
  }
  const size_t count = File->Read(WholeBuffer().first(std::min<size_t>(BufferSize, remaining_)));
  remaining_ -= count;
  EODFlag = count == 0;
  return Deliver(count);
}

// Leaves the source at the next record's data; false at the end of the container.
bool FFsCanon::FindDataRecord() {
  for (RecordHeader header; File->Read(header.bytes) == header.bytes.size();) {
    if (!header.IsValid() || (header.IsData() && header.Length() == 0)) ERR_Raise(Error::IOError);
    if (header.IsData()) {
      // The length counts one byte that is passed over here: 513 leaves 512 to deliver. A length
      // of 1 leaves none, and Fill goes on to the next record; 0 would wrap around, hence the
      // check above.
      remaining_ = header.Length() - 1;
      File->Skip(1);
      return true;
    }
    if (header.IsJob() && on_copies_) {
      ReadJobRecord();
    } else {
      File->Skip(header.Length());
    }
  }
  return false;
}

void FFsCanon::ReadJobRecord() {
  std::array<uint8_t, kJobRecordLength> body{};
  if (File->Read(body) != body.size()) ERR_Raise(Error::IOError);
  if (LoadBigEndian<uint16_t>(body.data()) == kCopiesKey) {
    on_copies_(LoadBigEndian<uint16_t>(&body[2]));
  }
}

}  // namespace veltrip
