/*
 * Turns fax data into rows of packed pixels and back, with a buffer that holds exactly one row.
 * The mode fixes at construction whether the decoder or the encoder exists, and the other pointer
 * stays null. Each refill decodes one row, and each full buffer encodes one.
 */
#include "codec/filter/ffs_ccitt.h"

#include "codec/filter/fax_decoder.h"
#include "codec/filter/fax_encoder.h"

namespace veltrip {

FFsCcitt::FFsCcitt(Ref<FFs> file, const CcittParams& params, StreamMode mode)
    : FFswEOD(std::move(file), mode, params.RowBytes()), params_(params) {
  if (IsRead()) {
    decoder_ = std::make_unique<FaxDecoder>(params);
  } else {
    encoder_ = std::make_unique<FaxEncoder>(params);
  }
}

FFsCcitt::~FFsCcitt() = default;

Ref<FFsCcitt> FFsCcitt::Open(Ref<FFs> file, CcittParams params, StreamMode mode) {
  if (params.Columns == 0) params.Columns = CcittParams::kDefaultColumns;
  if (params.Columns < 0 || params.Columns > CcittParams::kMaxColumns) ERR_Raise(Error::RangeCheck);
  return Make<FFsCcitt>(std::move(file), params, mode);
}

int FFsCcitt::Fill() {
  return DeliverDecoded([this](size_t& count) {
    // No row leaves the count at zero, which ends the data.
    if (decoder_->DecodeRow(*File, WholeBuffer())) count = BufferSize;
    EODFlag = count == 0 || (params_.EndOfBlock && decoder_->SkipEndOfBlock(*File));
  });
}

void FFsCcitt::FlushBuffer() {
  // A partly filled row stays pending, since the encoder is given whole rows only.
  if (WritePtr == WriteLimit) encoder_->EncodeRow(TakePending(), *File);
}

void FFsCcitt::WriteTrailer() {
  TakePending();  // an unfinished row is dropped
  encoder_->Finish(*File);
}

void FFsCcitt::Close() {
  // Only another reader of the source can tell where it is left.
  if (decoder_ && IsOpen() && File->RefCount() > 1 && (params_.EndOfBlock || params_.Rows == 0)) {
    std::ignore = rt_seh_filter([this] { decoder_->SkipRest(*File); });
  }
  FFswEOD::Close();
}

}  // namespace veltrip
