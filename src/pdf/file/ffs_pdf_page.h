// Several PDF streams, decoded, read as one stream with a space between them: a page's content,
// or the packets of an XFA form. It reads straight from each stream's buffer.
#pragma once

#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_stream.h"
#include "stream/ffs.h"
#include "stream/progress.h"

namespace veltrip {

class PdfPage;

class FFsPdfPage final : public FFs {
  GCO_CLASS(FFsPdfPage, FFs);

 public:
  // `contents` is a stream, or an array whose elements that are no streams are passed over.
  explicit FFsPdfPage(Ref<PdfItem> contents);

  static Ref<FFsPdfPage> New(Ref<PdfItem> contents);
  // Null when the page has no content.
  static Ref<FFsPdfPage> OpenPage(PdfPage& page);

  // Reports the percentage read of all the streams together.
  void SetProgress(FFS_ProgressProc callback, void* user_data);

 private:
  int Fill() override;

  bool OpenNextStream();
  void AttachProgress();
  static int OnStreamProgress(int percent, void* self);

  Ref<PdfItem> contents_;
  Ref<FFs> current_;
  int count_ = 0;
  int index_ = -1;            // of the stream being read
  int delivered_index_ = -1;  // of the last stream that had any data
  ProgressReporter progress_;
};

}  // namespace veltrip
