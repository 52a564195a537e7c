#include "jbig2/ffs_jbig2.h"

#include <algorithm>
#include <optional>

#include "jbig2/jbig2_decoder.h"
#include "stream/services.h"

namespace veltrip {

namespace {

// Enough to make a call per piece cost little, and little enough for the page's watch.
constexpr size_t kPieceSize = size_t{64} << 10;

}  // namespace

struct FFsJBig2::Decoding {
  JBig2Decoder decoder;
  std::optional<Jb2Bitmap> page;
  bool inverse = false;  // the page holds 1 for white, as delivered
  int delivered = 0;     // rows of the page
  veltrip::Buffer<uint8_t> data;
  Bio reader;
};

Ref<FFsJBig2> FFsJBig2::Open(Ref<FFs> file, FFs* globals, uint64_t bytes_read) {
  Ref<FFsJBig2> filter = Make<FFsJBig2>(std::move(file), globals, bytes_read);
  filter->NextPage();
  return filter;
}

FFsJBig2::FFsJBig2(Ref<FFs> file, FFs* globals, uint64_t bytes_read)
    : FFs(FFS_READ, kPieceSize), file_(std::move(file)), decoding_(std::make_unique<Decoding>()) {
  decoding_->decoder.LimitPage(bytes_read);
  if (globals) {
    const veltrip::Buffer<uint8_t> shared = FFS_ReadAll(*globals, kJb2MaxAllocation);
    Bio reader(shared);
    decoding_->decoder.Run(reader);
  }
  decoding_->data = FFS_ReadAll(*file_, kJb2MaxAllocation);
  decoding_->reader = Bio(decoding_->data);
}

FFsJBig2::~FFsJBig2() = default;

bool FFsJBig2::NextPage() {
  EndOfData();
  std::optional<Jb2Bitmap>& page = decoding_->page;
  page.reset();
  decoding_->delivered = 0;
  decoding_->decoder.Run(decoding_->reader);
  page = decoding_->decoder.TakePage();
  decoding_->inverse = decoding_->decoder.PageIsInverse();
  if (!page) return false;
  DiscardInput();
  return true;
}

// The page is turned to 1 for white as it is read, not in place: so it is neither held twice nor
// touched all over at once, and rows that nothing painted stay memory that costs nothing. The bits
// that pad a row are delivered white.
int FFsJBig2::Fill() {
  const std::optional<Jb2Bitmap>& page = decoding_->page;
  if (!page || page->width() == 0) return EndOfData();
  const size_t stride = page->stride();
  const int rows =
      std::min(page->height() - decoding_->delivered, static_cast<int>(BufferSize / stride));
  const uint8_t flip = decoding_->inverse ? 0 : 0xFF;
  const auto padding = static_cast<uint8_t>(0xFF >> ((page->width() + 7) % 8 + 1));
  uint8_t* out = Buffer;
  for (int y = decoding_->delivered; y < decoding_->delivered + rows; ++y, out += stride) {
    std::transform(page->Row(y), page->Row(y) + stride, out,
                   [flip](uint8_t bits) { return static_cast<uint8_t>(bits ^ flip); });
    out[stride - 1] |= padding;
  }
  decoding_->delivered += rows;
  return Deliver(out - Buffer);
}

}  // namespace veltrip
