// The sampled transfer functions of a graphics state, as they apply to each colour model.
#pragma once

#include <span>

#include "driver/dv_context.h"

namespace veltrip {

using DvTransferTable = DvTransferTables::value_type;

// One table for each component of the model; none when there is nothing to apply.
inline std::span<const DvTransferTable> TransferTablesFor(const DvState& state, ColorModel model) {
  if (!state.transfer) return {};
  const std::span<const DvTransferTable> tables = *state.transfer;
  return model == ColorModel::kGray ? tables.last(1) : tables.first(ComponentsOf(model));
}

// For a value in 0..1. The tables are additive, so an ink goes through as its complement.
inline double ApplyTransfer(const DvTransferTable& table, double value, bool ink) {
  const double mapped = table[RoundToPixel((ink ? 1 - value : value) * UINT8_MAX)];
  return ink ? 1 - mapped / UINT8_MAX : mapped / UINT8_MAX;
}

}  // namespace veltrip
