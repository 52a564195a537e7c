#include "codec/format/jpeg_codec.h"

#include <algorithm>
#include <array>

namespace veltrip {
namespace {

constexpr uint8_t kMarkerStart = 0xFF;
constexpr uint8_t kEndOfImage[] = {kMarkerStart, JPEG_EOI};
constexpr size_t kRowsPerCall = 16;
// A progressive image is held whole, at a size that its header alone decides.
constexpr long kMemoryLimit = 2000L << 20;

void Warn(j_common_ptr codec) {
  char message[JMSG_LENGTH_MAX];
  codec->err->format_message(codec, message);
  rt_Warning_Message(message);
}

[[noreturn]] void Fail(j_common_ptr codec) {
  Warn(codec);
  ERR_Raise(codec->is_decompressor ? Error::DataError : Error::Failure);
}

jpeg_error_mgr* RaisingErrors(jpeg_error_mgr& errors) {
  jpeg_std_error(&errors);
  errors.output_message = Warn;
  errors.error_exit = Fail;
  return &errors;
}

J_COLOR_SPACE ColorSpaceOf(int components) {
  switch (components) {
    case 1:
      return JCS_GRAYSCALE;
    case 3:
      return JCS_RGB;
    case 4:
      return JCS_CMYK;
    default:
      return JCS_UNKNOWN;
  }
}

}  // namespace

JpegDecoder::JpegDecoder(const Ref<FFs>& source) : source_(source) {
  codec_.err = RaisingErrors(errors_);
  jpeg_create_decompress(&codec_);
  codec_.client_data = this;
  codec_.mem->max_memory_to_use = kMemoryLimit;
  input_ = {.init_source = [](j_decompress_ptr) {},
            .fill_input_buffer = MoreInput,
            .skip_input_data = SkipInput,
            .resync_to_restart = jpeg_resync_to_restart,
            .term_source = [](j_decompress_ptr) {}};
  codec_.src = &input_;
}

JpegDecoder::~JpegDecoder() { jpeg_destroy_decompress(&codec_); }

JpegDecoder& JpegDecoder::Of(j_decompress_ptr codec) {
  return *static_cast<JpegDecoder*>(codec->client_data);
}

void JpegDecoder::Lend(ByteView bytes) {
  input_.next_input_byte = bytes.data();
  input_.bytes_in_buffer = bytes.size();
}

// Data that breaks off gets an end marker, so that the rows before the break are decoded.
boolean JpegDecoder::MoreInput(j_decompress_ptr codec) {
  JpegDecoder& self = Of(codec);
  self.source_touched_ = true;
  self.source_->Consume(self.source_->Unread());
  const ByteView bytes = self.source_->Available();
  self.source_ended_ = bytes.empty();
  self.Lend(self.source_ended_ ? kEndOfImage : bytes);
  return TRUE;
}

void JpegDecoder::SkipInput(j_decompress_ptr codec, long count) {
  JpegDecoder& self = Of(codec);
  size_t rest = std::max(count, 0L);
  while (rest > self.input_.bytes_in_buffer && !self.source_ended_) {
    rest -= self.input_.bytes_in_buffer;
    MoreInput(codec);
  }
  if (!self.source_ended_)
    self.Lend({self.input_.next_input_byte + rest, self.input_.bytes_in_buffer - rest});
}

void JpegDecoder::Run(FunctionRef<void()> work) {
  FFs& source = *source_;
  source.Consume(std::min(std::exchange(unconsumed_, 0), source.Unread()));
  if (!source_ended_) Lend({source.ReadPtr, source.Unread()});
  failed_ = true;
  work();
  failed_ = false;
  if (source_ended_) return;
  const size_t used = source.Unread() - std::min(source.Unread(), input_.bytes_in_buffer);
  if (source_touched_) return source.Consume(used);
  unconsumed_ = used;
}

JpegInfo JpegDecoder::ReadHeader() {
  while (source_->PeekC() != kMarkerStart && source_->GetC() != kEndOfData) continue;
  Run([this] { jpeg_read_header(&codec_, TRUE); });
  return {static_cast<int>(codec_.image_width), static_cast<int>(codec_.image_height),
          codec_.num_components};
}

size_t JpegDecoder::ReadRows(ByteSpan out) {
  const size_t row_size = size_t{codec_.image_width} * codec_.num_components;
  size_t count = 0;
  const auto decode = [&] {
    if (!std::exchange(started_, true)) jpeg_start_decompress(&codec_);
    while (out.size() - count >= row_size && codec_.output_scanline < codec_.output_height) {
      std::array<JSAMPROW, kRowsPerCall> rows{};
      const size_t wanted = std::min(rows.size(), (out.size() - count) / row_size);
      for (size_t i = 0; i < wanted; ++i) rows[i] = &out[count + i * row_size];
      count += row_size * jpeg_read_scanlines(&codec_, rows.data(), wanted);
    }
  };
  source_touched_ = true;
  if (!failed_) deferred_error_ = rt_seh_filter([&] { Run(decode); });
  if (deferred_error_ && count == 0) rt_RethrowException(*std::exchange(deferred_error_, {}));
  return count;
}

void JpegDecoder::Finish() {
  if (Complete() && source_->HasData()) Run([this] { jpeg_finish_decompress(&codec_); });
}

JpegEncoder::JpegEncoder(const Ref<FFs>& destination) : destination_(destination) {
  codec_.err = RaisingErrors(errors_);
  jpeg_create_compress(&codec_);
  codec_.client_data = this;
  output_ = {.init_destination = [](j_compress_ptr) {},
             .empty_output_buffer = MoreOutput,
             .term_destination = [](j_compress_ptr) {}};
  codec_.dest = &output_;
}

JpegEncoder::~JpegEncoder() { jpeg_destroy_compress(&codec_); }

void JpegEncoder::LendRoom() {
  const ByteSpan room = destination_->Room();
  output_.next_output_byte = room.data();
  output_.free_in_buffer = room.size();
}

boolean JpegEncoder::MoreOutput(j_compress_ptr codec) {
  JpegEncoder& self = *static_cast<JpegEncoder*>(codec->client_data);
  self.destination_->WritePtr = self.destination_->WriteLimit;
  self.LendRoom();
  return TRUE;
}

void JpegEncoder::Run(FunctionRef<void()> work) {
  if (std::exchange(failed_, true)) ERR_Raise(Error::IOError);
  LendRoom();
  work();
  destination_->WritePtr = output_.next_output_byte;
  failed_ = false;
}

void JpegEncoder::Start(const JpegInfo& info, int quality) {
  if (info.components < 1 || info.components > MAX_COMPONENTS) ERR_Raise(Error::Failure);
  codec_.image_width = info.width;
  codec_.image_height = info.height;
  codec_.input_components = info.components;
  codec_.in_color_space = ColorSpaceOf(info.components);
  Run([&] {
    jpeg_set_defaults(&codec_);
    if (quality != 0) jpeg_set_quality(&codec_, quality, TRUE);
    jpeg_start_compress(&codec_, TRUE);
  });
}

void JpegEncoder::WriteRow(const uint8_t* row) {
  auto* samples = const_cast<JSAMPROW>(row);
  jpeg_write_scanlines(&codec_, &samples, 1);
}

void JpegEncoder::Write(ByteView samples) {
  const size_t row_size = size_t{codec_.image_width} * codec_.input_components;
  Run([&] {
    while (!samples.empty()) {
      const ByteView piece =
          samples.first(std::min(samples.size(), row_size - partial_row_.size()));
      samples = samples.subspan(piece.size());
      if (piece.size() == row_size) {
        WriteRow(piece.data());
        continue;
      }
      partial_row_.append(piece);
      if (partial_row_.size() < row_size) continue;
      WriteRow(partial_row_.data());
      partial_row_.clear();
    }
  });
}

void JpegEncoder::Finish() {
  Run([this] { jpeg_finish_compress(&codec_); });
}

}  // namespace veltrip
