/*
 * Converts rows of 8-bit and 16-bit samples by formula, through two transforms in series, or
 * through an inner transform with corrections. The formula transform hands rows to converters
 * chosen when it is built, or copies them. The chain works in chunks, with a small buffer between
 * its two steps. The correcting transform lets the inner one fill the output and then overwrites
 * the pixels whose exact result is known from the source.
 */
#include "color/basic_xforms.h"

#include <algorithm>
#include <utility>

#include "color/samples.h"

namespace veltrip {
namespace {

// Writes a gray that has `ink` of black, in black alone.
template <typename Sample>
void WriteGray(Sample ink, ColorModel model, Sample* out) {
  // Ink 64 of 255 becomes 0 0 0 64 in CMYK and 191 in every component of the other models, where
  // more light means less ink.
  if (model == ColorModel::kCmyk) {
    *std::fill_n(out, 3, Sample{0}) = ink;
  } else {
    std::fill_n(out, ComponentsOf(model), static_cast<Sample>(kMaxSample<Sample> - ink));
  }
}

template <typename Sample>
void KeepWhiteAndBlack(std::span<const Sample> in, ColorModel model, Sample* out) {
  // Takes pixels whose samples are all zero or all full, and leaves the others as the inner
  // transform made them. RGB 255 255 255 has ink 0 and becomes 0 0 0 0 in CMYK.
  if (in[0] != 0 && in[0] != kMaxSample<Sample>) return;
  if (std::ranges::count(in, in[0]) != std::ssize(in)) return;
  WriteGray(static_cast<Sample>(kMaxSample<Sample> - in[0]), model, out);
}

template <typename Sample>
void KeepGraysAndSingleInks(std::span<const Sample> in, ColorModel model, Sample* out) {
  const Sample cyan = in[0];
  const Sample black = in[3];
  const bool all_full = cyan == kMaxSample<Sample> && black == kMaxSample<Sample>;
  // Gray means equal cyan, magenta and yellow with no black, black alone, or all four full. A
  // mixture such as 50 50 50 20 does not count and keeps its converted value.
  const bool gray = cyan == in[1] && cyan == in[2] && (cyan == 0 || black == 0 || all_full);
  if (model != ColorModel::kCmyk) {
    // One of the two is zero or both are full, so the larger is the whole ink: 0 0 0 255 gives RGB
    // 0 0 0, and 64 64 64 0 gives 191 191 191.
    if (gray) WriteGray(std::max(cyan, black), model, out);
  } else if (gray || std::ranges::count(in, 0) == 3) {
    // From CMYK to CMYK the pixel is kept as it is, so 0 200 0 0 stays pure magenta and an equal
    // mix of three inks is not moved into black.
    std::ranges::copy(in, out);
  }
}

}  // namespace

Ref<StdXform> StdXform::New(PixelLayout in, PixelLayout out, RenderingIntent intent) {
  Ref<StdXform> xform = Make<StdXform>(in, out, intent, CLR_UseFastCmyk());
  // A missing converter is accepted for equal counts, because the rows are then copied.
  return xform->convert8_ || in.n_components == out.n_components ? xform : nullptr;
}

StdXform::StdXform(PixelLayout in, PixelLayout out, RenderingIntent intent, bool fast_cmyk)
    : ColorXform(in, out, intent),
      convert8_(CLR_FindRowConverter(in.n_components, out.n_components, 8, fast_cmyk)),
      convert16_(CLR_FindRowConverter(in.n_components, out.n_components, 16, fast_cmyk)) {}

void StdXform::TransformRow8(const uint8_t* in, uint8_t* out, int count) {
  if (convert8_) {
    convert8_(in, out, count);
  } else {
    std::copy_n(in, static_cast<size_t>(count) * GetNComponentsIn(), out);
  }
}

void StdXform::TransformSamples16(const uint16_t* in, uint16_t* out, int count) {
  const int n_in = GetNComponentsIn();
  const int n_out = GetNComponentsOut();
  if (!convert16_) {
    std::copy_n(in, static_cast<size_t>(count) * n_in, out);
    return;
  }
  // The 16-bit converter works on rows of bytes, so samples are stored into one buffer before it
  // and loaded from another after it.
  std::array<uint8_t, sizeof(Chunk<uint16_t>)> source;
  std::array<uint8_t, sizeof(Chunk<uint16_t>)> result;
  // Chunks are sized by the larger count, so that both buffers can hold them. The two pointers are
  // captured by reference and move on from chunk to chunk, which is why the start index goes
  // unused.
  ForEachChunk(count, std::max(n_in, n_out), [&](size_t, int n) {
    for (int i = 0; i < n * n_in; ++i) StoreSample<uint16_t>(source.data(), i, *in++);
    convert16_(source.data(), result.data(), n);
    for (int i = 0; i < n * n_out; ++i) *out++ = LoadSample<uint16_t>(result.data(), i);
  });
}

Ref<ColorXform> ChainXform::New(Ref<ColorXform> first, Ref<ColorXform> second) {
  if (!first || !second) return nullptr;
  // Neither step runs in this case, which spares the colours the losses of going there and back.
  if (first->GetModelIn() == second->GetModelOut()) {
    return StdXform::New(first->In(), second->Out(), first->GetIntent());
  }
  return Make<ChainXform>(std::move(first), std::move(second));
}

// The base is initialized before the members, so both arguments are read before they are moved
// from.
ChainXform::ChainXform(Ref<ColorXform> first, Ref<ColorXform> second)
    : ColorXform(first->In(), second->Out(), first->GetIntent()),
      first_(std::move(first)),
      second_(std::move(second)) {
  RT_ASSERT(first_->GetNComponentsOut() == second_->GetNComponentsIn());
}

// The step is a pointer to a virtual method, so the call reaches the override of each transform.
// The chunk index counts pixels: from RGB to CMYK, a chunk that starts at pixel 100 reads from
// sample 300 and writes from sample 400.
template <typename Sample>
void ChainXform::Run(void (ColorXform::*step)(const Sample*, Sample*, int), const Sample* in,
                     Sample* out, int count) {
  Chunk<Sample> between;
  ForEachChunk(count, first_->GetNComponentsOut(), [&](size_t first, int n) {
    (*first_.*step)(in + first * GetNComponentsIn(), between.data(), n);
    (*second_.*step)(between.data(), out + first * GetNComponentsOut(), n);
  });
}

void ChainXform::TransformRow8(const uint8_t* in, uint8_t* out, int count) {
  Run(&ColorXform::TransformRow8, in, out, count);
}

void ChainXform::TransformSamples16(const uint16_t* in, uint16_t* out, int count) {
  Run(&ColorXform::TransformSamples16, in, out, count);
}

SmartXform::SmartXform(Ref<ColorXform> inner)
    : ColorXform(inner->In(), inner->Out(), inner->GetIntent()), inner_(std::move(inner)) {}

// Looks at the source after the inner transform has written its result, so the two rows must not
// overlap. Zero and full samples mean white or black just in device models, hence the early return
// for others.
template <typename Sample>
void SmartXform::KeepExactColors(const Sample* in, Sample* out, int count) const {
  if (!IsDeviceModel(GetModelIn())) return;
  const auto keep = GetModelIn() == ColorModel::kCmyk ? KeepGraysAndSingleInks<Sample>
                                                      : KeepWhiteAndBlack<Sample>;
  for (int i = 0; i < count; ++i, in += GetNComponentsIn(), out += GetNComponentsOut()) {
    keep(std::span(in, GetNComponentsIn()), GetModelOut(), out);
  }
}

void SmartXform::TransformRow8(const uint8_t* in, uint8_t* out, int count) {
  inner_->TransformRow8(in, out, count);
  KeepExactColors(in, out, count);
}

void SmartXform::TransformSamples16(const uint16_t* in, uint16_t* out, int count) {
  inner_->TransformSamples16(in, out, count);
  KeepExactColors(in, out, count);
}

}  // namespace veltrip
