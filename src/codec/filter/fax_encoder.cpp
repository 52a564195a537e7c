/*
 * Codes each row by its colour changes, alone or against the row before. EncodeRow scans the
 * pixels into row_, emits codes through Put and swaps row_ into reference_. Finish must come last,
 * as bits can wait in bits_ between calls.
 */
#include "codec/filter/fax_encoder.h"

#include <algorithm>
#include <cstdlib>

namespace veltrip {
namespace {

constexpr fax::Code kOneDimensionalTag = "1";
constexpr fax::Code kTwoDimensionalTag = "0";

}  // namespace

FaxEncoder::FaxEncoder(const CcittParams& params) : params_(params) {
  // The first row is coded against an all-white one.
  reference_.Close(params.Columns);
}

void FaxEncoder::Put(fax::Code code, FFs& out) {
  // Bits above bit_count_ have already been written; the cast below drops them.
  bits_ = bits_ << code.length | code.bits;
  for (bit_count_ += code.length; bit_count_ >= 8; bit_count_ -= 8) {
    out.PutC(static_cast<uint8_t>(bits_ >> (bit_count_ - 8)));
  }
}

void FaxEncoder::AlignToByte(FFs& out) {
  if (bit_count_ > 0) out.PutC(static_cast<uint8_t>(bits_ << (8 - bit_count_)));
  bit_count_ = 0;
}

void FaxEncoder::PutRun(int length, bool black, FFs& out) {
  const fax::RunCodes& codes = black ? fax::kBlackCodes : fax::kWhiteCodes;
  while (length >= fax::kMakeUpStep) {
    const int part = std::min(length - length % fax::kMakeUpStep, fax::kLongestMakeUp);
    Put(fax::RunCode(codes, part), out);
    length -= part;
  }
  // A terminating code follows even for zero: 1728 is make-up 1728 plus 0, and 2600 is 2560 plus
  // 40.
  Put(fax::RunCode(codes, length), out);
}

void FaxEncoder::EncodeRuns(FFs& out) {
  // Runs alternate from white, so a row that begins black gets a white run of 0 first.
  for (int index = 0, a0 = 0; a0 < params_.Columns; a0 = row_[index++]) {
    PutRun(row_[index] - a0, index % 2 != 0, out);
  }
}

void FaxEncoder::EncodeModes(FFs& out) {
  size_t index = 0;  // of a1 among the row's changes
  // Starting left of the row lets FindAfter report a change at position 0.
  for (int a0 = -1; a0 < params_.Columns;) {
    const bool black = index % 2 != 0;
    const int a1 = row_[index];
    const auto [b1, b2] = reference_.FindAfter(a0, black);
    if (b2 < a1) {
      Put(fax::kPassCode, out);
      // index stays, so the colour and a1 carry over to the next step.
      a0 = b2;
    } else if (std::abs(a1 - b1) <= fax::kMaxVerticalOffset) {
      Put(fax::kVerticalCodes[a1 - b1 + fax::kMaxVerticalOffset], out);
      a0 = row_[index++];
    } else {
      Put(fax::kHorizontalCode, out);
      PutRun(a1 - std::max(a0, 0), black, out);
      a0 = row_[index + 1];
      PutRun(a0 - a1, !black, out);
      index += 2;
    }
  }
}

void FaxEncoder::EncodeRow(ByteView row, FFs& out) {
  const int k = params_.K;
  // With K = 4, rows 0, 4 and 8 are one-dimensional.
  const bool two_dimensional = k < 0 || (k > 0 && rows_done_ % k != 0);
  row_.Scan(row, params_.Columns, params_.BlackIs1);
  if (params_.EncodedByteAlign) AlignToByte(out);
  if (params_.EndOfLine) Put(fax::kEndOfLine, out);
  if (k > 0) Put(two_dimensional ? kTwoDimensionalTag : kOneDimensionalTag, out);
  if (two_dimensional) {
    EncodeModes(out);
  } else {
    EncodeRuns(out);
  }
  std::swap(row_, reference_);
  ++rows_done_;
}

void FaxEncoder::Finish(FFs& out) {
  if (params_.EncodedByteAlign) AlignToByte(out);
  for (int line = 0; params_.EndOfBlock && line < fax::EndOfBlockLength(params_.K); ++line) {
    Put(fax::kEndOfLine, out);
    if (params_.K > 0) Put(kOneDimensionalTag, out);
  }
  // Up to seven bits can still be waiting; zeros fill up their byte.
  AlignToByte(out);
}

}  // namespace veltrip
