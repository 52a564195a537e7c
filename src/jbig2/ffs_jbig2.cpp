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
  std::optional<Jb2Bitmap> page;  // with 1 for black
  size_t delivered = 0;           // bytes of the page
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
  if (!page) return false;
  DiscardInput();
  return true;
}

// The page is turned to 1 for white as it is read, not in place: so it is neither held twice nor
// touched all over at once, and rows that nothing painted stay memory that costs nothing.
int FFsJBig2::Fill() {
  const std::optional<Jb2Bitmap>& page = decoding_->page;
  if (!page || page->width() == 0) return EndOfData();
  const size_t size = page->stride() * static_cast<size_t>(page->height());
  const size_t count = std::min(size - decoding_->delivered, size_t{BufferSize});
  const uint8_t* const bits = page->Row(0) + decoding_->delivered;
  std::transform(bits, bits + count, Buffer,
                 [](uint8_t bits) { return static_cast<uint8_t>(~bits); });
  decoding_->delivered += count;
  return Deliver(count);
}

}  // namespace veltrip
