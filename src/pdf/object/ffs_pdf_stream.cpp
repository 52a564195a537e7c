/*
 * Writes a stream object straight into the document's output file while its data is being
 * produced. The constructor puts out the object's head and dictionary, FlushBuffer passes the data
 * on, and Close adds the end and the length.
 */
#include "pdf/object/ffs_pdf_stream.h"

#include "pdf/object/pdf_writer.h"
#include "runtime/scope.h"

namespace veltrip {

FFsPdfStream::FFsPdfStream(PdfStream& object, PdfOpenOptions options)
    : FFs(FFS_WRITE), object_(&object), purge_(options.purge) {
  PdfStore& doc = *object.GetStore();
  PDF_OutputFile(doc);  // raises before anything is changed
  // Has to precede WriteBody, which writes the dictionary with its /Length entry.
  ChooseLengthObject(options.keep_length);
  FFs& out = PDF_OutputFile(doc);
  out.PutC('\n');
  const int64_t position = out.Tell();
  PDF_WriteObjectHead(out, object.IdForWriting());
  object.WriteBody(out);
  out.PutString("stream\r\n");
  object.ClearChanged(position);
  object.range_ = {.offset = out.Tell()};
}

Ref<FFsPdfStream> FFsPdfStream::Open(PdfStream& object, PdfOpenOptions options) {
  return Make<FFsPdfStream>(object, options);
}

// The length is known only afterwards, so it goes into an object of its own.
void FFsPdfStream::ChooseLengthObject(bool keep_direct) {
  PdfItem* stated = object_->Find("/Length");
  length_ = stated ? stated->AsInteger() : nullptr;
  // A length that is already an object of its own is reused; a direct one is kept only on request.
  if (length_ && (keep_direct || length_->GetObjNum() != 0)) return;
  length_ = PdfInteger::New(object_->GetStore(), 0);
  object_->PutRef("/Length", *length_);
}

void FFsPdfStream::FlushBuffer() { PDF_OutputFile(*object_->GetStore()).Write(TakePending()); }

void FFsPdfStream::FinishObject() {
  // Pending data must be out before Tell, or the length would miss it.
  FlushBuffer();
  FFs& out = PDF_OutputFile(*object_->GetStore());
  // Measures how far the output has moved since the constructor, so nothing else may be written to
  // that file in between.
  object_->range_.length = out.Tell() - object_->range_.offset;
  out.PutString("\nendstream\nendobj\n\n");
  if (length_->GetObjNum() != 0) {
    length_->SetValue(CheckedCast<int32_t>(object_->range_.length));
    length_->WriteObject(&out);
  }
  out.Flush();
}

void FFsPdfStream::Close() {
  if (!IsOpen()) return;
  // Closes the base even if FinishObject raises.
  const ScopeExit close([this] { FFs::Close(); });
  FinishObject();
  if (purge_) object_->Purge();
}

}  // namespace veltrip
