// The base64 filter of RFC 4648, and its variant for URLs.
// The decoder skips whatever is not in the alphabet; the encoder writes no line breaks.
#pragma once

#include <string_view>

#include "stream/ffs_filter.h"

namespace veltrip {

class FFsBase64 final : public FFsFilter {
  GCO_CLASS(FFsBase64, FFsFilter);

 public:
  static constexpr SlotCounts kSlots{8, FFS_INSTANCE_SLOTS};

  static Ref<FFsBase64> Open(Ref<FFs> file, StreamMode mode);
  // With '-' and '_' for '+' and '/', and optionally "%3D" for '='.
  static Ref<FFsBase64> OpenVariant(Ref<FFs> file, StreamMode mode, bool percent_pad);

  // An encoder pads its last group, so what is written afterwards starts a new text.
  void Flush() override;
  // A decoder starts afresh from where its source now stands.
  void Reset() override;

 private:
  FFsBase64(Ref<FFs> file, StreamMode mode, bool url_safe, bool percent_pad);
  static void FillTables(MethodTables& tables);

  int Fill() override;
  void FlushBuffer() override;
  void WriteTrailer() override { WriteGroup(); }

  int ReadDigit();
  void WriteGroup();

  std::string_view alphabet_;
  bool percent_pad_ = false;
  uint32_t group_ = 0;  // the bytes that the encoder holds back
  int held_ = 0;
};

}  // namespace veltrip
