#include "jbig2/ffs_jbig2.h"

#include "image/image_buffer.h"
#include "jbig2/jbig2_decoder.h"
#include "stream/services.h"

namespace veltrip {
namespace {

Ref<ImageBuffer> ToImage(const Jb2Bitmap& page) {
  if (page.width() == 0 || page.height() == 0) return nullptr;
  Ref<ImageBuffer> image = ImageBuffer::New(MakeImageInfo(page.width(), page.height(), 1, 1));
  std::transform(page.Row(0), page.Row(page.height()), image->Data(),
                 [](uint8_t bits) { return static_cast<uint8_t>(~bits); });
  return image;
}

}  // namespace

struct FFsJBig2::Decoding {
  JBig2Decoder decoder;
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

bool FFsJBig2::NextPage() {
  EndOfData();
  page_.reset();
  decoding_->decoder.Run(decoding_->reader);
  const std::optional<Jb2Bitmap> page = decoding_->decoder.TakePage();
  if (page) page_ = ToImage(*page);
  if (page_) Deliver(ByteView(page_->Data(), page_->DataSize()));
  return page.has_value();
}

}  // namespace veltrip
