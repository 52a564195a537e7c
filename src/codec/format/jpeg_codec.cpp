/*
 * Drives libjpeg directly on the buffers of streams, without a copy of the compressed bytes. In
 * both classes Run lends the stream's buffer to libjpeg, does the work and then moves the stream
 * by what was used; callbacks swap buffers in the middle of it. A flag set for the length of the
 * work records whether it was left by an error. The decoder goes through ReadHeader, ReadRows and
 * Finish, the encoder through Start, Write and Finish. For images of several scans the decoder
 * also limits memory, scans and work.
 */
#include "codec/format/jpeg_codec.h"

#include <algorithm>
#include <array>
#include <span>

#include "stream/decoder_limits.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

constexpr uint8_t kMarkerStart = 0xFF;
constexpr uint8_t kEndOfImage[] = {kMarkerStart, JPEG_EOI};
constexpr size_t kRowsPerCall = 16;
// An image of many scans, as a progressive one, is held whole as its coefficients, at a size that
// its header alone decides, and each scan goes over all the blocks of its components: a few bytes
// may ask for thousands of scans. Few images have more than a dozen.
constexpr int kMaxScans = 500;
// Reading a block of a scan costs about a third of a step of the page's work where it is Huffman
// coded, and two where it is arithmetic coded.
constexpr uint64_t kHuffmanBlocksPerStep = 3;
constexpr uint64_t kArithmeticStepsPerBlock = 2;
// The page hears of the blocks read so many at a time.
constexpr uint64_t kBlocksPerCharge = 2048;

void Warn(j_common_ptr codec) {
  char message[JMSG_LENGTH_MAX];
  codec->err->format_message(codec, message);
  rt_Warning_Message(message);
}

// libjpeg requires that error_exit does not return; raising leaves its functions midway, which is
// why both Run methods mark the codec as failed.
[[noreturn]] void Fail(j_common_ptr codec) {
  Warn(codec);
  ERR_Raise(codec->is_decompressor ? Error::DataError : Error::Failure);
}

jpeg_error_mgr* RaisingErrors(jpeg_error_mgr& errors) {
  // Fills in the whole table, so the two replacements have to come after it.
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
  // Set before the codec is created, as creation itself can report an error. Creation clears the
  // structure and makes `mem`, so the other settings wait until after it.
  codec_.err = RaisingErrors(errors_);
  jpeg_create_decompress(&codec_);
  codec_.client_data = this;
  codec_.mem->max_memory_to_use = static_cast<long>(kMaxDecoderBytes);
  progress_.progress_monitor = Monitor;
  codec_.progress = &progress_;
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
  // libjpeg asks only when it is done with the bytes it was lent, so all that is unread counts as
  // used before more is fetched.
  self.source_->Consume(self.source_->Unread());
  const ByteView bytes = self.source_->Available();
  self.source_ended_ = bytes.empty();
  self.Lend(self.source_ended_ ? kEndOfImage : bytes);
  return TRUE;
}

// A skip of 5000 with 2000 bytes lent leaves 3000; if the next buffer has 4096, it is lent from
// its byte 3000 on, with 1096 left. Negative counts skip nothing. Once the source has ended, the
// end marker stays lent whole.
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

void JpegDecoder::Monitor(j_common_ptr codec) {
  Of(reinterpret_cast<j_decompress_ptr>(codec)).CountInput();
}

// An image held whole is refused where its coefficients would hold more than a decoder may.
void JpegDecoder::Start() {
  // Has to be settled before jpeg_start_decompress, which for such an image allocates the
  // coefficients and reads all the scans. A 1600 by 1200 image with halved colour has 30,000 + 2 *
  // 7,500 blocks of 128 bytes, or 5.76 MB.
  multiple_scans_ = jpeg_has_multiple_scans(&codec_);
  if (multiple_scans_) {
    uint64_t blocks = 0;
    for (const jpeg_component_info& component : std::span(codec_.comp_info, codec_.num_components))
      blocks += uint64_t{component.width_in_blocks} * component.height_in_blocks;
    if (blocks > kMaxDecoderBytes / sizeof(JBLOCK)) {
      rt_Warning_Message("JPEG image refused: it would hold more memory than an image may");
      ERR_Raise(Error::LimitCheck);
    }
  }
  jpeg_start_decompress(&codec_);
}

// Called before each row of blocks that a scan reads, and before each call for rows. The rows of
// blocks of an image held whole are charged to the page, which may stop them.
void JpegDecoder::CountInput() {
  if (!multiple_scans_) return;
  if (codec_.input_scan_number > kMaxScans) {
    rt_Warningf("JPEG image refused: it has more than %d scans", kMaxScans);
    ERR_Raise(Error::LimitCheck);
  }
  // Stores the new position and gets the former one. A new scan only sets a new starting point,
  // and a call at an unchanged row adds nothing.
  const auto [scan, row] =
      std::exchange(input_position_, std::pair(codec_.input_scan_number, codec_.input_iMCU_row));
  if (codec_.input_scan_number != scan || codec_.input_iMCU_row <= row) return;
  // A scan of one component is not interleaved, so its blocks are counted from the component's own
  // width. Otherwise 100 MCUs of 6 blocks make 600 a row: four rows reach 2,400, pass the
  // threshold and cost 800 steps with Huffman coding or 4,800 with arithmetic coding.
  const bool single = codec_.comps_in_scan == 1;
  const uint64_t blocks_per_row =
      single ? uint64_t{codec_.cur_comp_info[0]->width_in_blocks} *
                   static_cast<uint64_t>(codec_.cur_comp_info[0]->v_samp_factor)
             : uint64_t{codec_.MCUs_per_row} * static_cast<uint64_t>(codec_.blocks_in_MCU);
  uncharged_blocks_ += blocks_per_row * (codec_.input_iMCU_row - row);
  if (uncharged_blocks_ < kBlocksPerCharge) return;
  const uint64_t blocks = std::exchange(uncharged_blocks_, 0);
  const uint64_t steps =
      codec_.arith_code ? blocks * kArithmeticStepsPerBlock : blocks / kHuffmanBlocksPerStep;
  if (!FFS_ChargeWork(steps)) ERR_Raise(Error::LimitCheck);
}

void JpegDecoder::Run(FunctionRef<void()> work) {
  FFs& source = *source_;
  // Makes up for header bytes that ReadHeader used but left in the buffer; the bound covers a
  // source that has been read in the meantime.
  source.Consume(std::min(std::exchange(unconsumed_, 0), source.Unread()));
  if (!source_ended_) Lend({source.ReadPtr, source.Unread()});
  // Stays set if `work` raises, since the reset below is then skipped.
  failed_ = true;
  work();
  failed_ = false;
  if (source_ended_) return;
  // With 4096 bytes unread and 3500 left over by libjpeg, 596 were used. They are consumed now if
  // the source has been touched, or else only remembered for the next Run.
  const size_t used = source.Unread() - std::min(source.Unread(), input_.bytes_in_buffer);
  if (source_touched_) return source.Consume(used);
  unconsumed_ = used;
}

// Bytes before the first 0xFF are consumed for good; the header itself may stay in the buffer.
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
    // Start runs inside the guarded work, so its errors are deferred like those of the rows.
    if (!std::exchange(started_, true)) Start();
    while (out.size() - count >= row_size && codec_.output_scanline < codec_.output_height) {
      std::array<JSAMPROW, kRowsPerCall> rows{};
      const size_t wanted = std::min(rows.size(), (out.size() - count) / row_size);
      for (size_t i = 0; i < wanted; ++i) rows[i] = &out[count + i * row_size];
      count += row_size * jpeg_read_scanlines(&codec_, rows.data(), wanted);
    }
  };
  // From here on Run consumes what it uses at once.
  source_touched_ = true;
  if (!failed_) deferred_error_ = rt_seh_filter([&] { Run(decode); });
  // If an error comes after 16 rows, this call answers those rows, the next one raises the error,
  // and later ones answer 0.
  if (deferred_error_ && count == 0) rt_RethrowException(*std::exchange(deferred_error_, {}));
  return count;
}

void JpegDecoder::Finish() {
  // libjpeg treats finishing before the last row as an error, hence the test for completeness.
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
  // libjpeg calls this when the whole room is full, and its own pointer is not to be relied on
  // then, so everything up to the limit counts as written.
  self.destination_->WritePtr = self.destination_->WriteLimit;
  self.LendRoom();
  return TRUE;
}

void JpegEncoder::Run(FunctionRef<void()> work) {
  // After an error the codec and the write position no longer agree, so each later call raises
  // instead of adding to broken output.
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
  // jpeg_set_defaults chooses the file's colour space from this one, so it must be set first.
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

// With rows of 300 bytes and 100 kept from before, 700 new bytes complete one row with 200, pass
// 300 straight on and keep the last 200.
void JpegEncoder::Write(ByteView samples) {
  const size_t row_size = size_t{codec_.image_width} * codec_.input_components;
  Run([&] {
    while (!samples.empty()) {
      const ByteView piece =
          samples.first(std::min(samples.size(), row_size - partial_row_.size()));
      samples = samples.subspan(piece.size());
      // A piece can be a full row only while partial_row_ is empty, so it needs no copy.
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
  // libjpeg raises an error here if fewer rows were written than Start announced.
  Run([this] { jpeg_finish_compress(&codec_); });
}

}  // namespace veltrip
