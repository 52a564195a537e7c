/*
 * Lets an image decoder read straight from the content while watching for the closing "EI", and
 * afterwards works out where the content goes on. Fill hands on a view of the buffer below and
 * consumes it there at the next call; Rest settles the view still open. Bytes already consumed but
 * belonging to the content are put back in front by FFsPrefixed.
 */
#include "pdf/content/inline_image_data.h"

#include <utility>

#include "pdf/object/pdf_lexer.h"

namespace veltrip {

InlineImageData::InlineImageData(Ref<FFs> content) : FFsFilter(std::move(content), FFS_READ, 0) {}

int InlineImageData::Fill() {
  if (end_seen_) {
    // In the view where the end was found, the copy starts at the white space after "EI"; later
    // views are copied whole.
    const size_t start = end_in_taken_.value_or(0);
    after_end_.insert(after_end_.end(), taken_.begin() + start, taken_.end());
    end_in_taken_.reset();
  }
  // Consumed only after the copy above, which still reads from the view.
  File->Consume(std::exchange(taken_, {}).size());
  taken_ = File->Available();
  Watch(taken_);
  return Deliver(taken_);
}

// An empty view is the end of the data, which can end the word "EI" too.
void InlineImageData::Watch(ByteView bytes) {
  if (end_seen_) return;
  if (bytes.empty() && scan_ == Scan::kEI) end_seen_ = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = bytes[i];
    const bool space = PDF_IsWhiteSpace(byte);
    // In "x EI" and a line feed the end is at index 4, while "xEI" never leaves kWord. The state
    // outlasts the call, so the word may be split between views.
    if (scan_ == Scan::kEI && space) {
      end_seen_ = true;
      end_in_taken_ = i;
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
  const ByteView taken = std::exchange(taken_, {});
  if (!cut || !end_seen_) {
    // Keeps what the decoder left: of 100 bytes taken with 30 unread, 70 are consumed.
    File->Consume(taken.size() - Unread());
  } else if (end_in_taken_) {
    File->Consume(*end_in_taken_);
  } else {
    // The white space after "EI" was consumed with an earlier view, so the saved bytes come first.
    // The current view is not consumed, and the stream below gives it again.
    return FFsPrefixed::Join(std::move(after_end_), File);
  }
  return File;
}

FFsPrefixed::FFsPrefixed(std::vector<uint8_t> prefix, Ref<FFs> rest)
    : FFsFilter(std::move(rest), FFS_READ, 0), prefix_(std::move(prefix)) {}

Ref<FFs> FFsPrefixed::Join(std::vector<uint8_t> prefix, Ref<FFs> rest) {
  if (prefix.empty()) return rest;
  if (auto* inner = Cast<FFsPrefixed>(rest.get())) {
    if (!inner->prefix_given_) {
      prefix.insert(prefix.end(), inner->prefix_.begin(), inner->prefix_.end());
    } else if (inner->rest_taken_ == 0) {
      prefix.insert(prefix.end(), inner->ReadPtr, inner->ReadPtr + inner->Unread());
    } else {
      // The inner prefix is used up, so just the bytes read below are consumed: 64 delivered with
      // 10 unread makes 54.
      inner->File->Consume(std::exchange(inner->rest_taken_, 0) - inner->Unread());
    }
    rest = inner->File;
  }
  return Make<FFsPrefixed>(std::move(prefix), std::move(rest));
}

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
