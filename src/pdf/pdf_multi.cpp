#include "pdf/pdf_multi.h"

#include <algorithm>

#include "pdf/object/pdf_errors.h"
#include "stream/ffs_mask.h"
#include "stream/marker_matcher.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr std::string_view kHeader = "%PDF-1.";
constexpr std::string_view kEndMarker = "%%EOF";

// A file runs from a header to the last end marker before the next header. One without an end
// marker is joined to the file after it.
std::vector<FFsMask::Segment> FindFiles(FFs& stream) {
  std::vector<FFsMask::Segment> files;
  MarkerMatcher header(kHeader);
  MarkerMatcher end_marker(kEndMarker);
  int64_t position = stream.Tell();
  for (int byte = 0; (byte = stream.GetC()) != kEndOfData;) {
    ++position;
    if (end_marker.Advance(byte) == kEndMarker.size() && !files.empty())
      files.back().length = position - files.back().offset;
    if (header.Advance(byte) != kHeader.size()) continue;
    const int64_t start = position - std::ssize(kHeader);
    if (files.empty() || files.back().length > 0) {
      files.push_back({start, 0});
    } else {
      files.back().length = start - files.back().offset;
    }
  }
  if (!files.empty() && files.back().length == 0) files.pop_back();
  return files;
}

}  // namespace

PdfMulti::PdfMulti(std::vector<Ref<PdfDoc>> files) : Pdf(files.front()), files_(std::move(files)) {
  int total = 0;
  for (const Ref<PdfDoc>& file : files_) {
    total = CheckedAdd<int>(total, file->GetPageCount());
    page_ends_.push_back(total);
  }
}

// The interpreter must not outlive the file that it drew last.
PdfMulti::~PdfMulti() { DropInterpreter(); }

Ref<Pdf> PdfMulti::Open(Ref<FFs> stream) {
  if (!stream || !stream->IsRandom()) return nullptr;
  std::vector<Ref<PdfDoc>> files;
  for (const FFsMask::Segment segment : FindFiles(*stream)) {
    Ref<PdfDoc> file = PdfDoc::Open(FFsMask::New(stream, segment.offset, segment.length),
                                    {.services = &Services()});
    if (!file) break;
    files.push_back(std::move(file));
  }
  if (files.size() > 1) return Make<PdfMulti>(std::move(files));
  return files.empty() ? nullptr : NewFromDoc(files.front());
}

Ref<Pdf> PdfMulti::OpenFile(const std::string& path) { return Open(FFS_Open(path)); }

PdfPage* PdfMulti::GetPage(int page) {
  if (page < 0 || page >= GetPageCount()) ERR_Raise(PdfException::RangeCheck);
  const size_t file = std::ranges::upper_bound(page_ends_, page) - page_ends_.begin();
  return files_[file]->GetPage(file == 0 ? page : page - page_ends_[file - 1]);
}

void PdfMulti::DrawPage(int page, Dv& device) {
  DropInterpreter();  // it may have been made for another file
  Pdf::DrawPage(page, device);
}

int32_t PdfMulti::SecurityQuery(PdfSecurityQuery /*query*/, std::string_view /*password*/) {
  return 0;
}

}  // namespace veltrip
