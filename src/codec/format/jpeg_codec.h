// libjpeg bound to streams: it reads and writes their buffers in place, and its errors are raised.
// Between calls it keeps no pointer into a stream, which a program may read or close meanwhile.
#pragma once

#include <cstdio>
// jpeglib.h needs <cstdio> first.
#include <jpeglib.h>

#include <optional>
#include <utility>

#include "codec/format/ffs_jpeg.h"
#include "runtime/memory.h"

namespace veltrip {

class JpegDecoder {
 public:
  // `source` is the filter's own field, so that it follows SetBase.
  explicit JpegDecoder(const Ref<FFs>& source);
  JpegDecoder(const JpegDecoder&) = delete;
  ~JpegDecoder();

  // Leaves the source where it is for as long as the header lies in its buffer.
  JpegInfo ReadHeader();
  // Decodes as many whole rows as fit and answers their bytes. Rows that came before an error are
  // answered first; after the error there are no more.
  size_t ReadRows(ByteSpan out);
  bool Complete() const {
    return started_ && !failed_ && codec_.output_scanline == codec_.output_height;
  }
  // After the last row: moves the source past the end of the image.
  void Finish();

  bool source_touched() const { return source_touched_; }

 private:
  static JpegDecoder& Of(j_decompress_ptr codec);
  static boolean MoreInput(j_decompress_ptr codec);
  static void SkipInput(j_decompress_ptr codec, long count);
  static void Monitor(j_common_ptr codec);

  void Start();
  void CountInput();

  // Lends libjpeg the source's buffer while `work` runs.
  void Run(FunctionRef<void()> work);
  void Lend(ByteView bytes);

  const Ref<FFs>& source_;
  jpeg_decompress_struct codec_{};
  jpeg_error_mgr errors_{};
  jpeg_source_mgr input_{};
  jpeg_progress_mgr progress_{};
  bool multiple_scans_ = false;                  // held whole, and read before the first row
  std::pair<int, JDIMENSION> input_position_{};  // the scan and its row of blocks
  uint64_t uncharged_blocks_ = 0;
  size_t unconsumed_ = 0;  // of the header, still in the source's buffer
  bool source_touched_ = false;
  bool source_ended_ = false;
  bool started_ = false;
  bool failed_ = false;
  std::optional<ErrorRecord> deferred_error_;
};

class JpegEncoder {
 public:
  explicit JpegEncoder(const Ref<FFs>& destination);
  JpegEncoder(const JpegEncoder&) = delete;
  ~JpegEncoder();

  // A quality of 0 keeps libjpeg's default.
  void Start(const JpegInfo& info, int quality);
  // Rows may be cut anywhere.
  void Write(ByteView samples);
  void Finish();

 private:
  static boolean MoreOutput(j_compress_ptr codec);

  void Run(FunctionRef<void()> work);
  void LendRoom();
  void WriteRow(const uint8_t* row);

  const Ref<FFs>& destination_;
  jpeg_compress_struct codec_{};
  jpeg_error_mgr errors_{};
  jpeg_destination_mgr output_{};
  Buffer<uint8_t> partial_row_;
  bool failed_ = false;
};

}  // namespace veltrip
