#include "pdf/content/inline_image_data.h"

#include <algorithm>
#include <utility>

#include "pdf/object/pdf_lexer.h"

namespace veltrip {

InlineImageData::InlineImageData(Ref<FFs> content) : FFsFilter(std::move(content), FFS_READ) {}

int InlineImageData::Fill() {
  const ByteView available = File->Available();
  const size_t count = std::min<size_t>(available.size(), BufferSize);
  std::copy_n(available.begin(), count, Buffer);
  File->Consume(count);
  Watch({Buffer, count});
  return Deliver(count);
}

// An empty view is the end of the data, which can end the word "EI" too.
void InlineImageData::Watch(ByteView bytes) {
  if (end_seen_) {
    after_end_.insert(after_end_.end(), bytes.begin(), bytes.end());
    return;
  }
  if (bytes.empty() && scan_ == Scan::kEI) end_seen_ = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = bytes[i];
    const bool space = PDF_IsWhiteSpace(byte);
    if (scan_ == Scan::kEI && space) {
      end_seen_ = true;
      after_end_.assign(bytes.begin() + i, bytes.end());
      return;
    }
    if (space) {
      scan_ = Scan::kSpace;
    } else if (scan_ == Scan::kSpace && byte == 'E') {
      scan_ = Scan::kE;
    } else {
      scan_ = scan_ == Scan::kE && byte == 'I' ? Scan::kEI : Scan::kWord;
    }
  }
}

Ref<FFs> InlineImageData::Rest(bool cut) {
  if (!cut || !end_seen_) {
    const ByteView unread = ReadPtr ? ByteView(ReadPtr, ReadLimit) : ByteView();
    return unread.empty()
               ? File
               : Make<FFsPrefixed>(std::vector<uint8_t>(unread.begin(), unread.end()), File);
  }
  return after_end_.empty() ? File : Make<FFsPrefixed>(std::move(after_end_), File);
}

FFsPrefixed::FFsPrefixed(std::vector<uint8_t> prefix, Ref<FFs> rest)
    : FFsFilter(std::move(rest), FFS_READ, 0), prefix_(std::move(prefix)) {}

int FFsPrefixed::Fill() {
  if (!prefix_given_) {
    prefix_given_ = true;
    if (!prefix_.empty()) return Deliver(prefix_);
  }
  // The bytes below are handed on where they lie, and consumed there once they are used up.
  File->Consume(std::exchange(rest_taken_, 0));
  const ByteView available = File->Available();
  rest_taken_ = available.size();
  return Deliver(available);
}

}  // namespace veltrip
