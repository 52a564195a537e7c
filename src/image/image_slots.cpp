// The method tables through which hosts and plug-ins reach rasters and sources.
#include "image/color_filters.h"
#include "image/image_buffer.h"
#include "image/stream_image.h"
#include "runtime/method_tables.h"

namespace veltrip {
namespace {

constexpr int kNewSlot = 6;
constexpr int kFirstOwnSlot = 8;  // after those of Image

// A host is told by null that a raster is too large to be had.
Ref<ImageBuffer> UnlessTooLarge(FunctionRef<Ref<ImageBuffer>()> make) {
  Ref<ImageBuffer> buffer;
  const auto error = rt_seh_filter([&] { buffer = make(); });
  if (error && error->code != Error::OutOfMemory && error->code != Error::LimitCheck) {
    rt_RethrowException(*error);
  }
  return buffer;
}

// Also completes the description's BytesPerRow.
size_t DataSizeOf(ImageInfo& info) { return CheckedMul(Image::BytesPerRow(info), info.Height); }

Ref<ImageBuffer> NewBuffer(ImageInfo& info) {
  return UnlessTooLarge([&] {
    Image::BytesPerRow(info);
    return ImageBuffer::New(info);
  });
}

Ref<ImageBuffer> CopyOfSource(ImageSource& source) {
  return UnlessTooLarge([&] { return ImageBuffer::FromSource(source); });
}

Ref<ImageBuffer> CopyOfMemory(const ImageInfo& given, const uint8_t* data, size_t n) {
  ImageInfo info = given;
  const size_t need = DataSizeOf(info);
  RT_ASSERT(n >= need);
  return UnlessTooLarge([&] { return ImageBuffer::CopyOf(info, {data, n}); });
}

Ref<ImageBuffer> OverMemory(ImageInfo& info, uint8_t* memory, size_t n) {
  const size_t dataSize = DataSizeOf(info);
  RT_ASSERT(n >= dataSize);
  return ImageBuffer::Over(info, {memory, n});
}

int Reserved(ImageBuffer& /*buffer*/) { return 0; }

// The turns answer the caller's own target, or a new buffer that the caller then owns.
template <auto kTurn>
ImageBuffer* Turn(ImageBuffer& buffer, ImageBuffer* target) {
  Ref<ImageBuffer> turned = (buffer.*kTurn)(target);
  return target ? target : turned.Leak();
}

Ref<FFsImageSource> NewStreamSource(const ImageInfo& info, Transferred<FFs> stream) {
  return FFsImageSource::New(info, stream.object);
}

// The caller keeps the source when no converter is made.
Ref<ImageColorConverter> NewConverter(ImageSource* source, ColorLayout from, ColorLayout to) {
  Ref<ImageColorConverter> converter = ImageColorConverter::New(source, from, to);
  if (converter) Ref<ImageSource>::Adopt(source);
  return converter;
}

}  // namespace

void Image::FillTables(MethodTables& tables) {
  tables.ClassSlots<&BytesPerRow>(GCO_CLASS_SLOTS);
  tables.InstanceSlots<&Image::GetInfo, &Image::AsSource, &Image::AsTarget, &Image::AsBuffer>(
      GCO_INSTANCE_SLOTS);
}

void ImageBuffer::FillTables(MethodTables& tables) {
  tables.ClassSlots<&NewBuffer, &CopyOfSource, &CopyOfMemory, &OverMemory>(kNewSlot);
  tables.InstanceSlots<&Self::ShowData, &Self::ShowRow, &Self::DataSize, &Self::Clear,
                       &Self::SetData, &Self::FlipHorizontal, &Self::FlipVertical, &Self::Rotate180,
                       &Self::NewTransposed, &Turn<&Self::Rotate90Into>,
                       &Turn<&Self::Rotate90BackInto>, &Reserved, &Reserved>(kFirstOwnSlot);
}

void ImageSource::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&Self::ReadRows>(kFirstOwnSlot);
}

void ImageBufferSource::FillTables(MethodTables& tables) { tables.ClassSlots<&New>(kNewSlot); }

void FFsImageSource::FillTables(MethodTables& tables) {
  tables.ClassSlots<&NewStreamSource>(kNewSlot);
  tables.InstanceSlots<&Self::GetStream, &Self::SkipRest>(kFirstOwnSlot + 1);
}

void ImageColorConverter::FillTables(MethodTables& tables) {
  tables.ClassSlots<&NewConverter>(kNewSlot);
  tables.InstanceSlots<&Self::NextRow, &Self::ConvertCurrentRow>(kFirstOwnSlot + 1);
}

}  // namespace veltrip
