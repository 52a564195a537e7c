// Appends one stream object to the document's file: its head and dictionary at once, then the data
// written to it, and on closing the end of the object and its /Length.
#pragma once

#include "pdf/object/pdf_scalars.h"
#include "pdf/object/pdf_stream.h"

namespace veltrip {

class FFsPdfStream final : public FFs {
  GCO_CLASS(FFsPdfStream, FFs);

 public:
  // The stream object must be numbered, and the document's file open for writing.
  static Ref<FFsPdfStream> Open(PdfStream& object, PdfOpenOptions options);

  void Close() override;

 private:
  FFsPdfStream(PdfStream& object, PdfOpenOptions options);

  void FlushBuffer() override;
  void ChooseLengthObject(bool keep_direct);
  void FinishObject();

  Ref<PdfStream> object_;
  Ref<PdfInteger> length_;
  bool purge_ = false;
};

}  // namespace veltrip
