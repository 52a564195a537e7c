/*
 * Joins the content streams of a page into one readable stream, opening each when the one before
 * has run out. Contents may be a single stream or an array of them. Fill passes on the bytes of
 * the current stream, steps over damaged ones with a warning and puts a space between two streams.
 * Progress of the stored data is scaled to the whole set.
 */
#include "pdf/file/ffs_pdf_page.h"

#include "pdf/file/pdf_page.h"
#include "pdf/object/pdf_errors.h"
#include "stream/ffs_mask.h"

namespace veltrip {

FFsPdfPage::FFsPdfPage(Ref<PdfItem> contents)
    : FFs(FFS_READ, 0),
      contents_(std::move(contents)),
      count_(contents_->AsArray() ? contents_->AsArray()->Count() : 1) {}

Ref<FFsPdfPage> FFsPdfPage::New(Ref<PdfItem> contents) {
  return Make<FFsPdfPage>(std::move(contents));
}

Ref<FFsPdfPage> FFsPdfPage::OpenPage(PdfPage& page) {
  PdfItem* contents = page.GetDictionary()->Find("/Contents");
  return contents && (contents->AsArray() || contents->AsStream()) ? New(contents) : nullptr;
}

// A stream that cannot be opened or decoded further gives way to the next.
int FFsPdfPage::Fill() {
  for (; current_ || OpenNextStream(); current_ = nullptr) {
    ByteView bytes;
    if (const auto damage = DamageIn([&] { bytes = current_->Available(); })) {
      rt_Warningf("content stream cut short by %s:%s", damage->code, damage->message);
      continue;
    }
    if (bytes.empty()) continue;
    const int previous = std::exchange(delivered_index_, index_);
    // Keeps the last token of one stream from joining the first of the next. Nothing is consumed
    // here, so the next call finds the same bytes and, with delivered_index_ now up to date,
    // delivers them.
    if (previous >= 0 && previous != index_) return Deliver(AsBytes(" "));
    current_->Consume(bytes.size());
    return Deliver(bytes);
  }
  return EndOfData();
}

bool FFsPdfPage::OpenNextStream() {
  PdfArray* array = contents_->AsArray();
  while (!current_ && index_ + 1 < count_) {
    ++index_;
    const auto damage = DamageIn([&] {
      PdfStream* stream = array ? array->GetStream(index_) : contents_->AsStream();
      current_ = stream ? stream->OpenRead() : nullptr;
    });
    if (damage) rt_Warningf("content stream skipped for %s:%s", damage->code, damage->message);
    if (current_) AttachProgress();
  }
  return current_ != nullptr;
}

void FFsPdfPage::SetProgress(FFS_ProgressProc callback, void* user_data) {
  progress_ = {callback, user_data};
  AttachProgress();
}

// Progress is measured on the stored data, the only form whose length is known.
void FFsPdfPage::AttachProgress() {
  // Walks from the decoded end towards the source and stops at the first FFsMask.
  for (FFs* stream = current_.get(); stream && progress_; stream = stream->Source()) {
    if (FFsMask* stored = Cast<FFsMask>(stream)) return stored->SetProgress(OnStreamProgress, this);
  }
}

int FFsPdfPage::OnStreamProgress(int percent, void* self) {
  FFsPdfPage& page = *static_cast<FFsPdfPage*>(self);
  // Halfway through the second of 4 streams, this gives (100 * 1 + 50) / 4 = 37. The 64-bit
  // product cannot overflow for a large index.
  page.progress_.Report(static_cast<int>((int64_t{100} * page.index_ + percent) / page.count_));
  return 0;
}

}  // namespace veltrip
