/*
 * Holds the state of the text operators: glyph data as it is finished, key names looked up once,
 * and identities that tell the glyphs of different font programs apart.
 */
#include "ps/font/fonts.h"

#include <functional>

#include "font/glyph_list.h"
#include "ps/font/device_font.h"

namespace veltrip {
namespace {

constexpr size_t kOutlineBudget = 4 << 20;
constexpr size_t kMaskBudget = 8 << 20;

}  // namespace

void PsGlyph::Seal(uint64_t glyph_identity) {
  identity = glyph_identity;
  // From here on a null outline is the one sign of a glyph with nothing to draw, and its box is
  // left as it was.
  if (outline && outline->IsEmpty()) outline = nullptr;
  if (outline) box = GxRect::BBox(outline->Points());
}

size_t PsGlyph::MemorySize() const {
  return outline ? sizeof(Pth) + outline->Count() * (sizeof(GxPoint) + sizeof(PthKind)) : 0;
}

FontKeys::FontKeys(PsVm& vm)
    : font_type(vm.Name("FontType").AsName()),
      font_matrix(vm.Name("FontMatrix").AsName()),
      encoding(vm.Name("Encoding").AsName()),
      char_strings(vm.Name("CharStrings").AsName()),
      private_dict(vm.Name("Private").AsName()),
      device(vm.Name("Device").AsName()),
      embed(vm.Name("Embed").AsName()),
      orig_font(vm.Name("OrigFont").AsName()),
      next_font(vm.Name("@Next").AsName()),
      sfnts(vm.Name("sfnts").AsName()),
      notdef(vm.Name(kNotdefGlyph).AsName()) {}

PsFonts::PsFonts(PsiContext& ctx) : keys(ctx.vm), outlines(kOutlineBudget), masks(kMaskBudget) {}

// Stands here because destroying driver_font needs the complete DriverFontRequest, which the
// header just declares.
PsFonts::~PsFonts() = default;

// Spread over all 64 bits, so that adding a glyph's number or hash keeps the fonts apart.
uint64_t PsFonts::NewIdentity() { return ++identity_count_ * GlyphKey::kMixer; }

void PsFonts::OnRestore(size_t /*depth*/, PsLevel /*first_level*/) { driver_font = nullptr; }

// Equal descriptions in one program share an identity; the program's number keeps the same
// description in another font apart.
uint64_t GlyphIdentity(uint64_t program, ByteView description) {
  return program + std::hash<std::string_view>()(AsText(description));
}

}  // namespace veltrip
