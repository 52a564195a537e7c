/*
 * Loads a grid of packed samples and interpolates between them. The constructor first turns the
 * sizes into axes with strides, and so learns how many samples to read from the stream. Compute
 * places each input on its axis, gathers those that fall between grid lines, and has AddCorners
 * sum the weighted samples around the point. The sum is then decoded and clamped to the range.
 */
#include "function/sampled_function.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "function/bit_field.h"
#include "stream/ffs.h"

namespace veltrip {
namespace {

constexpr int kMaxSampleDimensions = 31;
constexpr size_t kMaxSamples = size_t{1} << 28;
constexpr size_t kMaxSampleBytes = size_t{1} << 26;
// Interpolation reads two samples for each input that falls between grid lines, and so twice as
// many for each such input. Beyond this many such inputs, the others take the nearer line.
constexpr size_t kMaxInterpolatedInputs = 12;
// Samples read in the time of about a simple content operator.
constexpr uint64_t kSamplesPerStep = 1;

}  // namespace

UniFunc0::UniFunc0(UniDict& dict)
    : UniFunc(dict, FunctionType::kSampled),
      decode_(ReadIntervals(dict, "Decode")),
      bits_(dict.GetInt("BitsPerSample", 0)) {
  if (decode_.empty()) decode_.assign(GetRange().begin(), GetRange().end());
  if (NInput() > kMaxSampleDimensions || !IsFieldWidth(bits_) || std::ssize(decode_) != NOutput()) {
    ERR_Raise(FunctionError::invalidobject);
  }
  ReadSamples(dict, ReadAxes(dict));
}

size_t UniFunc0::ReadAxes(UniDict& dict) {
  const std::vector<int> sizes = dict.GetInts("Size");
  const std::vector<Interval> encode = ReadIntervals(dict, "Encode");
  if (std::ssize(sizes) != NInput() || (!encode.empty() && encode.size() != sizes.size())) {
    ERR_Raise(FunctionError::invalidobject);
  }
  // The outputs of one grid point lie side by side, so the first stride is their number. Three
  // outputs on a 4 by 5 grid give strides 3 and 12, and 60 samples.
  size_t n_samples = NOutput();
  for (size_t i = 0; i < sizes.size(); ++i) {
    axes_.push_back(
        {sizes[i], n_samples, encode.empty() ? Interval{0, sizes[i] - 1.0} : encode[i]});
    n_samples *= std::max(sizes[i], 0);
    // Checked after each factor, so that the product so far is at most 2^28 and, times an int,
    // stays below 2^59, which fits a 64-bit size_t. A negative size counts as 0 and fails here.
    if (n_samples == 0 || n_samples > kMaxSamples) ERR_Raise(FunctionError::invalidobject);
  }
  return n_samples;
}

void UniFunc0::ReadSamples(UniDict& dict, size_t n_samples) {
  const Ref<FFs> stream = dict.GetStream();
  const size_t size = PackedRowBytes(n_samples, 1, bits_);
  if (size > kMaxSampleBytes) ERR_Raise(FunctionError::invalidobject);
  // Room is taken as the data comes, since the sizes may promise more than there is.
  while (samples_.size() < size) {
    ByteView data = stream ? stream->Available() : ByteView();
    // A missing stream ends up here, as does one that runs out early.
    if (data.empty()) ERR_Raise(FunctionError::invalidobject);
    data = data.first(std::min(data.size(), size - samples_.size()));
    samples_.append(data);
    stream->Consume(data.size());
  }
}

void UniFunc0::DescribeRest(std::string& out) const {
  const auto append = [&out](const auto& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  append(bits_);
  // The fields are added singly, since the padding bytes of a whole Axis could differ between
  // equal functions. The stride follows from the sizes and the number of outputs.
  for (const Axis& axis : axes_) {
    append(axis.size);
    append(axis.encode);
  }
  for (const Interval& decode : decode_) append(decode);
  out.append(reinterpret_cast<const char*>(samples_.data()), samples_.size());
}

void UniFunc0::Compute(const double* in, double* out) {
  std::array<Between, kMaxSampleDimensions> between;
  size_t n_between = 0;
  size_t first = 0;
  for (size_t i = 0; i < axes_.size(); ++i) {
    const Axis& axis = axes_[i];
    const Interval domain = GetDomain()[i];
    const double position =
        Interval{0, axis.size - 1.0}.Clamp(Interpolate(domain.Clamp(in[i]), domain, axis.encode));
    // The position is not negative, so the cast rounds down. On the last line there is no fraction
    // left, which keeps AddCorners from stepping past the grid.
    auto line = static_cast<int>(position);
    if (position > line && n_between == kMaxInterpolatedInputs) {
      line = static_cast<int>(std::lround(position));
    } else if (position > line) {
      between[n_between++] = {axis.stride, position - line};
    }
    first += line * axis.stride;
  }

  std::fill_n(out, NOutput(), 0.0);
  AddWork((static_cast<uint64_t>(NOutput()) << n_between) / kSamplesPerStep);
  AddCorners(std::span(between).first(n_between), first, 1, out);
  const auto largest = static_cast<double>(LargestField(bits_));
  // A weighted sum at a quarter of the largest sample value, with a decode of -1..1, gives -0.5.
  for (int i = 0; i < NOutput(); ++i) out[i] = decode_[i].At(out[i] / largest);
  ClampToRange(out);
}

void UniFunc0::AddCorners(std::span<const Between> inputs, size_t first, double weight,
                          double* sum) const {
  if (inputs.empty()) {
    for (int i = 0; i < NOutput(); ++i) sum[i] += weight * SampleAt(first + i);
    return;
  }
  // Each level settles one input. Fractions of 0.25 and 0.5 give the four corners weights of
  // 0.375, 0.375, 0.125 and 0.125, which add up to 1.
  const auto [stride, fraction] = inputs.front();
  AddCorners(inputs.subspan(1), first, weight * (1 - fraction), sum);
  AddCorners(inputs.subspan(1), first + stride, weight * fraction, sum);
}

uint32_t UniFunc0::SampleAt(size_t index) const {
  if (bits_ == 8) return samples_[index];
  if (bits_ == 16) return LoadBigEndian<uint16_t>(&samples_[2 * index]);
  return ReadBitField(samples_.data(), index * bits_, bits_);
}

}  // namespace veltrip
