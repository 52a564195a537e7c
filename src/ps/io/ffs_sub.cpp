/*
 * Passes data through until a count runs out or a marker is met. By count, it reads straight into
 * its own buffer. With a marker, Fill gathers bytes in `scanned_`: ScanForMarker copies runs that
 * cannot start the marker, and hands other bytes to Match one at a time.
 */
#include "ps/io/ffs_sub.h"

#include <algorithm>

namespace veltrip {

FFsSub::FFsSub(Ref<FFs> source, size_t count, std::string_view marker)
    : FFswEOD(std::move(source), FFS_READ), count_(count) {
  if (!marker.empty()) {
    matcher_.emplace(marker);
  } else if (count == 0) {
    count_ = SIZE_MAX;
  }
}

Ref<FFsSub> FFsSub::Open(Ref<FFs> source, size_t count, std::string_view marker) {
  return Make<FFsSub>(std::move(source), count, marker);
}

Ref<FFsSub> FFsSub::OpenWriter(Ref<FFs> target) { return Make<FFsSub>(std::move(target)); }

int FFsSub::Fill() {
  if (!IsRead()) return EndOfData();
  if (!matcher_) return FillByCount();
  scanned_.clear();
  while (!EODFlag && scanned_.size() < BufferSize) ScanForMarker();
  if (scanned_.empty()) Close();
  return Deliver(AsBytes(scanned_));
}

int FFsSub::FillByCount() {
  const size_t count = File->Read(WholeBuffer().first(std::min<size_t>(count_, BufferSize)));
  count_ -= count;
  EODFlag = count == 0 || count_ == 0;
  return Deliver(count);
}

void FFsSub::ScanForMarker() {
  const std::string& marker = matcher_->marker();
  const std::string_view input = AsText(File->Available()).substr(0, BufferSize - scanned_.size());
  // Fill leaves room for at least one byte, so empty input means that the source has ended and the
  // held start of the marker is data.
  if (input.empty()) {
    scanned_.append(marker, 0, matcher_->matched());
    EODFlag = true;
  } else if (matcher_->matched() > 0 || input[0] == marker[0]) {
    Match(static_cast<uint8_t>(File->GetC()));
  } else {
    const std::string_view plain = input.substr(0, input.find(marker[0]));
    scanned_ += plain;
    File->Consume(plain.size());
  }
}

// The bytes that may yet turn out to be the marker are held back.
void FFsSub::Match(uint8_t byte) {
  const std::string& marker = matcher_->marker();
  const size_t held = matcher_->matched();
  const size_t matched = matcher_->Advance(byte);
  // Of the held bytes and the new one, the last `matched` stay held: for the marker "aab" and the
  // input "aaa", 2 + 1 - 2 = 1 byte is released.
  scanned_.append(marker, 0, std::min(held, held + 1 - matched));
  if (matched == 0) scanned_ += static_cast<char>(byte);
  if (matched < marker.size()) return;

  matcher_->Restart();
  // A count of 2 keeps both markers and ends after the second; 0 leaves the marker out.
  if (count_ > 0) scanned_ += marker;
  EODFlag = count_ == 0 || --count_ == 0;
}

}  // namespace veltrip
