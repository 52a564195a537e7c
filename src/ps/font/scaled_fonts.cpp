/*
 * Scales a font by a matrix, first walking a linked list of earlier scalings and copying the
 * dictionary when no link fits. The links are entries of the font dictionaries themselves, and
 * both the search and the insertion start at the original font, whichever of its scalings was
 * passed in. A new font goes in directly behind the original.
 */
#include "ps/font/scaled_fonts.h"

#include <algorithm>
#include <cmath>

#include "ps/font/ps_font.h"
#include "ps/graphics/ps_matrix.h"

namespace veltrip {
namespace {

constexpr int kMaxChainedScalings = 32;
// A longer chain has been tampered with, and may be a loop.
constexpr int kMaxChainSteps = 64;

// IsCoveredBy forgives differences in these keys. A key that PSFONT_MakeFont sets without listing
// it here would keep a scaling from matching its source.
constexpr std::string_view kScalingKeys[] = {"FontMatrix",  "FontMatrix_", "OrigMatrix",
                                             "ScaleMatrix", "OrigFont",    "@Next"};

// The tolerance shrinks with the matrix, so that tiny sizes stay distinct.
bool SameMatrix(const GxMatrix& first, const GxMatrix& second) {
  const double size =
      std::max({std::fabs(first.a), std::fabs(first.b), std::fabs(first.c), std::fabs(first.d)});
  // A largest entry of 0.001 gives a thousandth of kGxEpsilon, while 12 gives kGxEpsilon itself.
  const double tolerance = kGxEpsilon * std::min(size, 1.0);
  return std::ranges::equal(first.ToFloats(), second.ToFloats(),
                            [&](double a, double b) { return std::fabs(a - b) <= tolerance; });
}

// Whether `other` has every entry of `font` that scaling leaves alone.
bool IsCoveredBy(const PsDict& font, const PsDict& other) {
  bool covered = true;
  font.ForEach([&](const PsDictEntry& entry) {
    const PsDictEntry* match = other.FindEntry(entry.key);
    if (!covered || (match && match->value.IsSameObject(entry.value))) return;
    // An entry that just `other` has goes unnoticed here, so the search asks in both directions.
    covered = entry.key.IsName() &&
              std::ranges::find(kScalingKeys, entry.key.AsText()) != std::end(kScalingKeys);
  });
  return covered;
}

struct ChainSearch {
  PsDict* found = nullptr;
  int steps = 0;
};

// A copy of a font inherits its place in the chain, so the matrix alone does not identify it.
ChainSearch FindScaledFont(PsiContext& ctx, PsDict& start, const PsDict& font,
                           const GxMatrix& matrix) {
  ChainSearch search;
  for (PsDict* link = &start; search.steps < kMaxChainSteps; ++search.steps) {
    if (SameMatrix(PSFONT_FontMatrix(ctx, *link), matrix) && IsCoveredBy(font, *link) &&
        IsCoveredBy(*link, font))
      return {link, search.steps};
    const PsObject* next = link->Find(PSFONT(ctx).keys.next_font);
    if (!next || !next->IsDict()) break;
    link = &next->AsDict();
  }
  return search;
}

void SetMatrices(PsiContext& ctx, PsDict& scaled, const GxMatrix& matrix, const GxMatrix& scale) {
  // OrigMatrix must be read from the copied FontMatrix before that entry is overwritten below.
  if (const PsObject* in_driver = scaled.Find("FontMatrix_")) {
    scaled.Put("FontMatrix_", PSMATRIX_New(ctx, PSMATRIX_Get(*in_driver) * scale));
  } else {
    scaled.Put("OrigMatrix", scaled.Get("FontMatrix"));
  }
  scaled.Put("FontMatrix", PSMATRIX_New(ctx, matrix));
  scaled.Put("ScaleMatrix", PSMATRIX_New(ctx, scale));
}

}  // namespace

PsObject PSFONT_MakeFont(PsiContext& ctx, const PsObject& font, const GxMatrix& scale) {
  PsDict& source = font.AsDict();
  const GxMatrix matrix = PSFONT_FontMatrix(ctx, source) * scale;
  PsDict& start = PSFONT_OriginalFont(ctx, source);
  const ChainSearch search = FindScaledFont(ctx, start, source, matrix);
  if (search.found) return search.found->Object();

  // A global dictionary may not refer to a local object, so the copy takes its source's kind of
  // VM.
  const ScopedValue same_vm(ctx.vm.modes.global, source.IsGlobal());
  const PsObject result = ctx.vm.NewDict(source.Length() + std::size(kScalingKeys));
  PsDict& scaled = result.AsDict();
  scaled.CopyEntries(source);
  SetMatrices(ctx, scaled, matrix, scale);
  scaled.Put("OrigFont", start.Object());
  // The copied link belongs to the source's place. If the original leads to A, the chain becomes
  // original, new font, A.
  scaled.Undef("@Next");
  if (const PsObject* next = start.Find("@Next")) scaled.Put("@Next", *next);
  // With 32 scalings chained, the search ends at 32 steps and the new font is returned unchained.
  if (search.steps < kMaxChainedScalings) start.Put("@Next", result);
  return result;
}

}  // namespace veltrip
