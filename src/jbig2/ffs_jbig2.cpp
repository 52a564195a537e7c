#include "jbig2/ffs_jbig2.h"

#include <algorithm>
#include <optional>

#include "jbig2/jbig2_decoder.h"
#include "stream/services.h"

namespace veltrip {

struct FFsJBig2::Decoding {
  JBig2Decoder decoder;
  std::optional<Jb2Bitmap> page;  // with 1 for white, as delivered
  veltrip::Buffer<uint8_t> data;
  Bio reader;
};

Ref<FFsJBig2> FFsJBig2::Open(Ref<FFs> file, FFs* globals, uint64_t bytes_read) {
  Ref<FFsJBig2> filter = Make<FFsJBig2>(std::move(file), globals, bytes_read);
  filter->NextPage();
  return filter;
}

FFsJBig2::FFsJBig2(Ref<FFs> file, FFs* globals, uint64_t bytes_read)
    : FFs(FFS_READ, 0), file_(std::move(file)), decoding_(std::make_unique<Decoding>()) {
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

// The page's rows are delivered where they lie, so that a large page is not held twice.
bool FFsJBig2::NextPage() {
  EndOfData();
  std::optional<Jb2Bitmap>& page = decoding_->page;
  page.reset();
  decoding_->decoder.Run(decoding_->reader);
  page = decoding_->decoder.TakePage();
  if (!page) return false;
  uint8_t* const rows = page->Row(0);
  const size_t size = page->stride() * static_cast<size_t>(page->height());
  std::transform(rows, rows + size, rows, [](uint8_t bits) { return static_cast<uint8_t>(~bits); });
  Deliver(ByteView(rows, size));
  return true;
}

}  // namespace veltrip
