/*
 * Checks an image description, completes its row size and holds the references that go with it.
 * SetInfo goes through BytesPerRow and PackedRowSize on a copy before it stores anything, so an
 * illegal description raises and leaves the image as it was. The raw pointers in the description
 * and the counted references beside them are set together.
 */
#include "image/image.h"

#include <algorithm>
#include <array>

#include "color/clr.h"
#include "image/image_buffer.h"

namespace veltrip {
namespace {

static_assert(sizeof(ImageInfo) == 840 && offsetof(ImageInfo, ColorSpace) == 32 &&
                  offsetof(ImageInfo, Decode) == 48 && offsetof(ImageInfo, Mask) == 568,
              "hosts rely on this layout");
static_assert(kImageMaxComponents == kMaxColorComponents);

constexpr std::array kLegalDepths = {1, 2, 4, 8, 12, 16};
constexpr size_t kMaxRowSize = size_t{1} << 28;

}  // namespace

ImageInfo MakeImageInfo(int width, int height, int components, int bits_per_component) {
  ImageInfo info{};
  info.Width = width;
  info.Height = height;
  info.NComponents = components;
  info.BitsPerComponent = bits_per_component;
  return info;
}

size_t PackedRowSize(const ImageInfo& info) {
  if (info.Width < 0 || info.Height < 0 || info.NComponents < 1 ||
      info.NComponents > kImageMaxComponents ||
      std::ranges::count(kLegalDepths, info.BitsPerComponent) == 0) {
    ERR_RaiseMsg(Error::RangeCheck, "illegal image size, depth or component count");
  }
  const size_t size = PackedRowBytes(info.Width, info.NComponents, info.BitsPerComponent);
  if (size > kMaxRowSize) ERR_RaiseMsg(Error::LimitCheck, "image too wide");
  return size;
}

Image::Image(const ImageInfo& info) { SetInfo(info); }

// A negative RowAlign keeps a nonzero BytesPerRow from the caller; otherwise the size is computed.
// Ten packed bytes with RowAlign 4 give (10 + 3) / 4 * 4 = 12, and a RowAlign of 0 counts as 1.
int Image::BytesPerRow(ImageInfo& info) {
  const auto packed = static_cast<int64_t>(PackedRowSize(info));
  if (info.RowAlign < 0 && info.BytesPerRow != 0) {
    if (info.BytesPerRow < packed) ERR_RaiseMsg(Error::RangeCheck, "image rows overlap");
    return info.BytesPerRow;
  }
  const int64_t align = std::max(info.RowAlign, 1);
  info.BytesPerRow = static_cast<int32_t>((packed + align - 1) / align * align);
  return info.BytesPerRow;
}

void Image::SetInfo(const ImageInfo& info) {
  ImageInfo completed = info;
  BytesPerRow(completed);
  info_ = completed;
  row_size_ = PackedRowSize(info_);
  // The copied description holds bare pointers; passing them back through the setters takes the
  // references.
  SetColorSpace(GetColorSpace());
  SetMask(info_.MaskType, GetMask());
}

Clr* Image::GetColorSpace() const { return FromHeader<Clr>(info_.ColorSpace); }

Image* Image::GetMask() const { return FromHeader<Image>(info_.Mask); }

// A count below the number of components makes the array read as absent; three components give six
// doubles.
std::span<const double> Image::GetDecode() const {
  if (info_.NDecode < NComponents()) return {};
  return std::span(info_.Decode).first(2 * static_cast<size_t>(NComponents()));
}

void Image::SetColorSpace(Clr* space) {
  color_space_ = space;
  info_.ColorSpace = space;
}

void Image::SetMask(int mask_type, Image* mask) {
  mask_ = mask;
  info_.MaskType = mask_type;
  info_.Mask = mask;
}

// A buffer gives a new source that starts at row 0, but a source gives itself, at whatever row it
// has reached.
Ref<ImageSource> Image::OpenSource() {
  if (ImageBuffer* buffer = AsBuffer()) return ImageBufferSource::New(*buffer);
  return AsSource();
}

int ImageSource::SkipRows(int count) {
  if (count <= 0) return 0;
  Buffer<uint8_t> row(RowSize());
  int done = 0;
  while (done < count && ReadRows(row.data(), 1) == 1) ++done;
  return done;
}

}  // namespace veltrip
