/*
 * Opens stream data in layers: a range of the file at the bottom, then the cipher, then the
 * filters, so that writing encodes before it enciphers and reading deciphers before it decodes.
 * PdfFakeStream replaces all of this with a memory buffer. PdfDeferredStream collects its data in
 * a cache and sends it through the base class's layers in WriteObject, after which reads can come
 * from the file.
 */
#include "pdf/object/pdf_stream.h"

#include "pdf/object/ffs_pdf_stream.h"
#include "pdf/object/filter_chain.h"
#include "pdf/object/pdf_errors.h"
#include "stream/ffs_buf.h"
#include "stream/ffs_mask.h"
#include "stream/services.h"

namespace veltrip {
namespace {

// Readers get a copy, so that they disturb neither each other nor a writer.
Ref<FFs> OpenCopy(FFsBuf* data) {
  return FFsBuf::OpenOwned(Buffer<uint8_t>(data ? data->GetBuffer() : ByteView()));
}

}  // namespace

PdfStream::PdfStream(PdfStore* doc, Ref<FFs> source, PdfDictionary* contents)
    : PdfDictionary(doc, PdfKind::kStream, contents), source_(std::move(source)) {}

Ref<PdfStream> PdfStream::New(PdfStore* doc) {
  Ref<PdfStream> stream = NewNumbered(doc, {});
  stream->MakeIndirect();
  return stream;
}

Ref<PdfStream> PdfStream::NewNumbered(PdfStore* doc, PdfObjectId id) {
  Ref<PdfStream> stream = Make<PdfStream>(doc, doc->GetStream());
  stream->SetId(id);
  return stream;
}

bool PdfStream::IsEnciphered() {
  if (!GetStore()->IsEncrypted()) return false;
  const std::string_view type = GetName("/Type");
  return type != "/XRef" && (type != "/Metadata" || GetStore()->EncryptsMetadata());
}

Ref<FFs> PdfStream::OpenStoredData(StreamMode mode, PdfOpenOptions options) {
  // This precedes the /F test because in an inline image that key can be short for /Filter instead
  // of naming an external file.
  if (inline_) return source_;
  if (Find("/F")) ERR_RaiseMsg(PdfException::SyntaxError, "stream data in an external file");
  if (mode == FFS_WRITE) {
    Ref<FFs> data = FFsPdfStream::Open(*this, options);
    // Writing is keyed by the id the object gets in the output, reading by the id it has now.
    return IsEnciphered() ? GetStore()->EncryptStream(IdForWriting(), std::move(data)) : data;
  }
  Ref<FFsMask> data = FFsMask::New(source_, range_.offset, range_.length);
  if (!data) ERR_Raise(PDE::IOError);
  data->AllowReadAhead();
  return IsEnciphered() ? GetStore()->DecryptStream(GetId(), std::move(data)) : data;
}

Ref<FFs> PdfStream::Open(StreamMode mode, PdfOpenOptions options) {
  Ref<FFs> data = OpenStoredData(mode, options);
  return options.raw ? data : PDF_OpenFilters(*this, std::move(data), mode);
}

Buffer<uint8_t> PdfStream::ReadAll(size_t limit) { return FFS_ReadAll(*OpenRead(), limit); }

PdfFakeStream::PdfFakeStream(PdfStore* doc)
    : PdfStream(doc, nullptr), data_(FFsBuf::NewOwnedWriter()) {}

Ref<FFs> PdfFakeStream::Open(StreamMode mode, PdfOpenOptions /*options*/) {
  return mode == FFS_READ ? OpenCopy(data_.get()) : data_;
}

PdfDeferredStream::PdfDeferredStream(PdfStore* doc) : PdfStream(doc, doc->GetStream()) {}

Ref<PdfDeferredStream> PdfDeferredStream::New(PdfStore* doc) {
  Ref<PdfDeferredStream> stream = Make<PdfDeferredStream>(doc);
  stream->MakeIndirect();
  return stream;
}

Ref<FFs> PdfDeferredStream::Open(StreamMode mode, PdfOpenOptions options) {
  // With no cache, a stored length above zero means the data is in the file; at length zero the
  // reader gets an empty buffer.
  if (mode == FFS_READ && !cache_ && GetLength() > 0) return PdfStream::Open(mode, options);
  if (mode == FFS_WRITE) {
    cache_ = FFsBuf::NewOwnedWriter();
    options_ = options;
    // Raw input counts as already encoded, so a later plain read decodes it and WriteObject does
    // not encode it again.
    filtered_ = options.raw || Find("/Filter");
  }
  Ref<FFs> data = mode == FFS_WRITE ? cache_ : OpenCopy(cache_.get());
  return filtered_ && !options.raw ? PDF_OpenFilters(*this, std::move(data), mode) : data;
}

int64_t PdfDeferredStream::WriteObject(FFs* /*stream*/) {
  RT_ASSERT(cache_);
  const Ref<FFs> out =
      PdfStream::Open(FFS_WRITE, {.raw = filtered_, .keep_length = options_.keep_length});
  out->Write(std::exchange(cache_, nullptr)->GetBuffer());
  out->Close();
  return 0;
}

// A document that is only being read keeps the data in memory.
void PdfDeferredStream::PurgeAt(int depth) {
  // WriteObject asserts that there is a cache, so an object whose data has already gone out skips
  // it.
  if (cache_ && GetStore()->GetStream()->IsWrite()) WriteObject(nullptr);
  PdfItem::PurgeAt(depth);
}

}  // namespace veltrip
