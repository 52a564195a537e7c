// Keeps the decoded data of the small streams that a page reads again and again: glyph
// procedures, pattern cells and repeated forms, and the samples of images drawn more than once.
#pragma once

#include <unordered_map>

#include "pdf/object/pdf_stream.h"

namespace veltrip {

class StreamIdentity final : public Generic {
  GCO_CLASS(StreamIdentity, Generic);
};

class ContentCache {
 public:
  // The decoded data. It must be closed before the cache is cleared.
  Ref<FFs> Open(PdfStream& stream);
  // The same for the samples of an image. Data whose decoder the drawing may read for itself is
  // never kept: JPEG and fax data, which a driver may take still compressed, and JPEG 2000, which
  // decodes no more detail than the size it is drawn at needs.
  Ref<FFs> OpenImageData(PdfStream& stream);
  // Stands for the stream's data until the cache is cleared: the same object for every image read
  // from the stream, and for no other stream. It stays unique however long it is held.
  Ref<Generic> IdentityOf(PdfStream& stream);
  void Clear();

 private:
  enum class State { kNew, kSeenOnce, kKept, kNotKept };

  struct Entry {
    Ref<PdfStream> stream;  // so that no other stream takes its address
    State state = State::kNew;
    Buffer<uint8_t> data;
    Ref<Generic> identity;
  };

  State TryToKeep(Entry& entry);

  std::unordered_map<const PdfStream*, Entry> entries_;
  size_t kept_bytes_ = 0;
};

}  // namespace veltrip
