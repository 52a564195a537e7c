// The input is tried as a font program and as a CMap.
#include "font/fnt_ft.h"
#include "font/wide_cmap.h"
#include "stream/ffs_buf.h"
#include "support.h"

namespace veltrip::fuzz {
namespace {

void UseGlyphs(FntFT& font) {
  constexpr int kCodeStep = 11;
  for (int code = 0; code < kEncodingSize; code += kCodeStep) {
    font.GetWidth(code);
    font.GetGlyphOutline(code);
    font.GetGlyphBitmap(code, code % 2 == 0 ? 8 : 1);
  }
}

void UseFont(std::string_view program) {
  const Ref<FntFT> font =
      FntFT::OpenMemory(AsBytes(program), program.size() % 2 == 0, program.size() % 3 == 0);
  if (!font) return;
  font->SetRenderMatrix(GxMatrix::Scaling(20, 20));
  font->SetHinting(program.size() % 5 == 0);
  font->GetEncoding();
  UseGlyphs(*font);
  font->ApplyEncoding(CharEnc::New(EncodingNumber::kWinAnsi).get());
  font->SetSyntheticBold();
  font->GetGlyphCodes();
  font->SetIdentityGlyphs();
  UseGlyphs(*font);
}

void UseMap(const Ref<WideCMap>& map, std::string_view text) {
  if (!map) return;
  map->GetByteTable();
  map->GetCharset();
  for (const Ref<CharMap>& converter : {Ref<CharMap>(map), map->GetCodeToUnicodeMap(),
                                        map->GetValueToUnicodeMap(), map->GetFromUnicodeMap()}) {
    if (converter) converter->ConvertToBytes(text);
  }
}

}  // namespace

void FuzzOne(std::string_view input) {
  Attempt([&] { UseFont(input); });
  Attempt([&] { UseMap(WideCMap::FromStream(*FFsBuf::New(input)), input); });
  Attempt([&] { UseMap(WideCMap::FromStreamWide(*FFsBuf::New(input)), input); });
  Attempt([&] { UseMap(WideCMap::FromStreamBytes(*FFsBuf::New(input)), input); });
}

}  // namespace veltrip::fuzz
