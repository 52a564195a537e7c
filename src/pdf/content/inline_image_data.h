// The data of an inline image, read from the content stream that holds it, and the content that
// follows it. A decoder may read past the end of the image's data, and data that cannot be decoded
// may be read to the end of the stream; what was read beyond is given back to the content.
#pragma once

#include <vector>

#include "stream/ffs_filter.h"

namespace veltrip {

// Passes the content on from where the image's data begins, and keeps what it reads after the
// first "EI" that stands as a word after white space, where data that cannot be decoded ends.
// The bytes are handed on where they lie and consumed below only as they are used, so that the
// content goes on from the stream itself after an image, however many images it holds.
class InlineImageData final : public FFsFilter {
  GCO_CLASS(InlineImageData, FFsFilter);

 public:
  explicit InlineImageData(Ref<FFs> content);

  // The content after the image: after the first "EI" when `cut`, else after what was read of
  // this stream. Answers `content` itself unless bytes that it gave have to be given again.
  Ref<FFs> Rest(bool cut);
  // Whether the data holds an "EI" at which damaged data can end.
  bool HasEnd() const { return end_seen_; }

 private:
  enum class Scan { kWord, kSpace, kE, kEI };

  int Fill() override;
  void Watch(ByteView bytes);

  Scan scan_ = Scan::kSpace;  // the data starts after the white space that follows "ID"
  bool end_seen_ = false;
  ByteView taken_;  // delivered from the buffer of the stream below, and not yet consumed
  std::optional<size_t> end_in_taken_;  // where the bytes after "EI" begin, when they are there
  std::vector<uint8_t> after_end_;      // those consumed below already
};

// Some bytes, and then the rest of a stream.
class FFsPrefixed final : public FFsFilter {
  GCO_CLASS(FFsPrefixed, FFsFilter);

 public:
  FFsPrefixed(std::vector<uint8_t> prefix, Ref<FFs> rest);

  // The same, where `rest` may be one of these itself, which it then replaces: a stream with many
  // damaged inline images does not become a chain of streams.
  static Ref<FFs> Join(std::vector<uint8_t> prefix, Ref<FFs> rest);

 private:
  int Fill() override;

  std::vector<uint8_t> prefix_;
  bool prefix_given_ = false;
  size_t rest_taken_ = 0;  // delivered from the buffer of the stream below, and not yet consumed
};

}  // namespace veltrip
