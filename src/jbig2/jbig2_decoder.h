// The segment interpreter of JBIG2 (ITU-T T.88) for data as PDF embeds it: headers and data in
// turn, without a file header. It keeps what later segments refer to, and composes the page.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "jbig2/jb2_segment.h"

namespace veltrip {

class JBig2Decoder {
 public:
  enum class Stop { kEndOfData, kEndOfPage, kEndOfFile };

  // A page is cut to the rows that hold this many bytes, the most that its reader will take, and
  // what regions would paint below it is not decoded.
  void LimitPage(uint64_t bytes) { page_limit_ = bytes; }

  // Interprets segments up to the end of a page. Data that ends inside a segment's header ends
  // quietly; all other faults raise.
  Stop Run(Bio& reader);
  // The page of the last run, if it had one.
  std::optional<Jb2Bitmap> TakePage() { return std::exchange(page_, std::nullopt); }
  // Whether that page holds the inverse of its pixels, 1 for white.
  bool PageIsInverse() const { return page_is_black_; }
  // Null unless a segment of that number has left a result.
  const Jb2Segment* GetSegment(uint32_t number) const;

 private:
  struct Header;

  Header ReadHeader(Bio& reader) const;
  void Interpret(const Header& header, Jb2SegmentInput& input);
  void BeginPage(Bio& reader);
  void ExtendPage(int64_t height);
  void DecodeRegion(const Header& header, Jb2SegmentInput& input);
  Jb2Bitmap RefinementRegion(Jb2SegmentInput& input, Jb2Size size, int64_t x, int64_t y);
  Jb2Bitmap& Page();

  std::unordered_map<uint32_t, Jb2Segment> segments_;
  Jb2Budget budget_;
  uint64_t page_limit_ = UINT64_MAX;  // bytes

  // The rows of a page that its reader will take.
  int64_t RowsRead(uint32_t width) const;
  std::optional<Jb2Bitmap> page_;
  // Where nothing is composed. Such a page holds the inverse of its pixels, so that what stays
  // black is memory never touched.
  bool page_is_black_ = false;
  bool page_grows_ = false;     // its height was not known at its beginning
  bool page_is_blank_ = false;  // white, with nothing composed into it yet
};

}  // namespace veltrip
