// Keeps the decoded data of the small content streams that a page runs again and again: glyph
// procedures, pattern cells and repeated forms.
#pragma once

#include <unordered_map>

#include "pdf/object/pdf_stream.h"

namespace veltrip {

class ContentCache {
 public:
  // The decoded data. It must be closed before the cache is cleared.
  Ref<FFs> Open(PdfStream& stream);
  void Clear();

 private:
  enum class State { kNew, kSeenOnce, kKept, kTooLarge };

  struct Entry {
    Ref<PdfStream> stream;  // so that no other stream takes its address
    State state = State::kNew;
    Buffer<uint8_t> data;
  };

  State TryToKeep(Entry& entry);

  std::unordered_map<const PdfStream*, Entry> entries_;
  size_t kept_bytes_ = 0;
};

}  // namespace veltrip
