/*
 * Enters the built-in encodings into systemdict as arrays of glyph names, and pushes the device's
 * answer on WinAnsi fonts as a boolean.
 */
#include <vector>

#include "font/builtin_encodings.h"
#include "font/glyph_list.h"
#include "ps/core/context.h"
#include "ps/font/operators.h"

namespace veltrip {
namespace {

void PSI_DefineEncoding(PsiContext& ctx, std::string_view key,
                        std::span<const std::string_view> names) {
  // Filled with the notdef name first, so that a code whose name is empty still holds a name: "A",
  // "", "B" gives A, notdef, B.
  std::vector<PsObject> elements(names.size(), ctx.vm.Name(kNotdefGlyph));
  for (size_t code = 0; code < names.size(); ++code) {
    if (!names[code].empty()) elements[code] = ctx.vm.Name(names[code]);
  }
  ctx.dicts.SystemDict().Put(key, ctx.vm.NewArray(elements));
}

}  // namespace

void PSI_LoadEncodings(PsiContext& ctx) {
  using enum EncodingNumber;
  for (const EncodingNumber number : {kStandard, kIsoLatin1, kSymbol, kZapfDingbats}) {
    const BuiltInEncoding& encoding = BuiltInEncoding::Get(number);
    PSI_DefineEncoding(ctx, encoding.name, encoding.glyph_names);
  }
  // These two go under keys written here, not under a name from the table.
  PSI_DefineEncoding(ctx, "WinAnsiEncoding", BuiltInEncoding::Get(kWinAnsiMS).glyph_names);
  PSI_DefineEncoding(ctx, "@FullStandardEncoding", FullStandardEncoding());
}

void PSI_WinAnsiFontsProc(PsiContext& ctx) { ctx.operands.PushBool(ctx.device.caps.winansi_fonts); }

}  // namespace veltrip
