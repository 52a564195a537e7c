// The filters that the first byte of an input of fuzz_filters chooses between.
#pragma once

#include <array>
#include <string_view>

namespace veltrip::fuzz {

inline constexpr std::array<std::string_view, 8> kFilterChoices = {
    "/ASCIIHexDecode", "/ASCII85Decode",  "/LZWDecode", "/RunLengthDecode",
    "/FlateDecode",    "/CCITTFaxDecode", "/DCTDecode", "/JPXDecode"};

}  // namespace veltrip::fuzz
