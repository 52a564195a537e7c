/*
 * Recognises a wrapper by the first bytes of a stream and returns a stream that yields the program
 * inside. PSIO_OpenInput tries the binary wrappers first, and each of those returns at once, so
 * page selection and the test for job control are reached only by streams without one. The helpers
 * take over the stream they are given, and the caller goes on with the one they return.
 */
#include "ps/io/ps_input.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "ps/io/ffs_canon.h"
#include "ps/io/ffs_tbcp.h"
#include "ps/io/ps_pag.h"
#include "runtime/text.h"
#include "stream/ffs_buf.h"
#include "stream/ffs_mask.h"
#include "stream/ffs_os.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr size_t kHeadSize = 12;
constexpr std::string_view kDosEpsMark = "\xC5\xD0\xD3\xC6";
constexpr std::string_view kPfbMark = "\x80\x01";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kSkippedAtStart = " \t\n\r\x04";

// The first bytes from the present position on, which stay unread.
std::string PeekHead(FFs& stream) {
  // A stream that cannot seek gives only what it has buffered, which may be less than twelve
  // bytes, because reading further would consume it.
  const std::string_view buffered = AsText(stream.Available());
  if (buffered.size() >= kHeadSize || !stream.IsRandom()) {
    return std::string(buffered.substr(0, kHeadSize));
  }
  const int64_t position = stream.Tell();
  std::string head(kHeadSize, '\0');
  head.resize(stream.Read(AsWritableBytes(head)));
  stream.Seek(position);
  return head;
}

// The binary wrappers point ahead, so a stream that cannot seek is read into memory.
Ref<FFs> Seekable(Ref<FFs> stream) {
  if (stream->IsRandom()) return stream;
  // PeekHead consumed nothing here, so the copy starts with the wrapper's own header and the
  // offsets in it still hold.
  return FFsBuf::OpenOwned(FFS_ReadAll(*stream));
}

Ref<FFs> OpenDosEps(Ref<FFs> stream, ByteView head) {
  // The caller has made sure of all twelve bytes. Both fields are little-endian: 20 00 00 00 at
  // byte 4 means offset 32.
  const auto offset = LoadLittleEndian<uint32_t>(&head[4]);
  const auto length = LoadLittleEndian<uint32_t>(&head[8]);
  return FFsMask::New(std::move(stream), offset, length);
}

Ref<FFs> OpenPfb(Ref<FFs> stream) {
  enum SegmentType { kText = 1, kBinary = 2, kEnd = 3 };
  constexpr uint8_t kSegmentMark = 0x80;
  constexpr size_t kMaxSegments = 16;

  std::vector<FFsMask::Segment> segments;
  std::array<uint8_t, 6> header{};
  // Each header leads to the next: a text segment of 100 bytes at 0 has its data at 6 and the next
  // header at 106. Only an end header gives a result; a wrong mark, a seventeenth data segment or
  // running off the stream gives null.
  for (int64_t position = 0; position < stream->Length() && stream->Seek(position);) {
    // The last header may stop after its type.
    const size_t size = stream->Read(header);
    if (size < 2 || header[0] != kSegmentMark) break;
    if (header[1] == kEnd) return FFsMask::New(std::move(stream), segments);
    const bool has_data = header[1] == kText || header[1] == kBinary;
    if (size < header.size() || !has_data || segments.size() == kMaxSegments) break;
    segments.push_back({position + std::ssize(header), LoadLittleEndian<uint32_t>(&header[2])});
    position = segments.back().offset + segments.back().length;
  }
  return nullptr;
}

Ref<FFs> DropByteOrderMark(Ref<FFs> stream) {
  const auto mark_size = std::ssize(kUtf8Mark);
  if (!stream->IsRandom()) {
    stream->Skip(mark_size);
    return stream;
  }
  // A mask, unlike a skip, moves the origin, so the Seek(0) in SelectPage lands behind the mark.
  const int64_t length = stream->Length() - mark_size;
  return FFsMask::New(std::move(stream), mark_size, length);
}

Ref<FFs> SelectPage(Ref<FFs> stream, const PsInputOptions& options) {
  if (options.page <= 0 || !stream->IsRandom()) return stream;
  Ref<const PsPag> index = options.page_index;
  if (!index) index = PsPag::New(*stream);
  if (index) {
    // A page past the end becomes the last one: 9 of 3 gives page 3.
    return FFsMask::New(std::move(stream),
                        index->Ranges(std::min(options.page, index->PageCount())));
  }
  // The attempt to build an index has moved the stream.
  stream->Seek(0);
  return stream;
}

bool StartsWithJobControl(std::string_view head) {
  return head.starts_with('\x1B') || head.starts_with("\x01M") || head.starts_with("@PJL");
}

}  // namespace

Ref<FFs> PSIO_OpenInput(Ref<FFs> stream, const PsInputOptions& options) {
  if (stream->IsRandom()) stream->Seek(0);
  const std::string head = PeekHead(*stream);
  if (head.size() == kHeadSize && head.starts_with(kDosEpsMark)) {
    return OpenDosEps(Seekable(std::move(stream)), AsBytes(head));
  }
  if (FFsCanon::Probe(AsBytes(head))) {
    return FFsCanon::Open(Seekable(std::move(stream)), options.on_copies);
  }
  if (head.starts_with(kPfbMark)) return OpenPfb(Seekable(std::move(stream)));
  if (head.starts_with(kUtf8Mark)) stream = DropByteOrderMark(std::move(stream));

  stream = SelectPage(std::move(stream), options);
  // A spooler may send the control-D that ends a job ahead of this one too; the job itself would
  // take it for white space.
  for (int c = stream->PeekC();
       c != kEndOfData && kSkippedAtStart.find(char(c)) != kSkippedAtStart.npos;
       c = stream->PeekC()) {
    stream->Consume(1);
  }
  if (StartsWithJobControl(PeekHead(*stream))) return FFsTbcp::Open(std::move(stream));
  return stream;
}

Ref<FFs> PSIO_OpenInputFile(const std::string& name, const PsInputOptions& options,
                            FFS_ProgressProc progress, void* progress_data) {
  Ref<FFs> file = FFS_Open(name);
  if (!file) return nullptr;
  FFsOS* os_file = Cast<FFsOS>(file);
  // Set before unwrapping, since that may already read the whole file.
  if (progress && os_file) os_file->SetProgress(progress, progress_data);
  return PSIO_OpenInput(std::move(file), options);
}

}  // namespace veltrip
