/*
 * Finds a replacement for a procedure by comparing it with a list of patterns. `Start` fetches the
 * dictionaries, and until it has run `Match` finds nothing. `Match` rebuilds the flat list of
 * pairs when the serial of the idiom sets has changed, and `OnRestore` forces a rebuild when
 * listed objects are about to lose their memory.
 */
#include "ps/operators/idiomizer.h"

#include <algorithm>

namespace veltrip {
namespace {

// Arrays can hold themselves, or each other many times over; such a pair does not match.
constexpr int kMaxDepth = 64;
// Bounds one whole comparison, where the depth limit bounds a single branch: shared arrays can
// make the work huge without nesting deeply.
constexpr int kMaxComparisons = 1 << 16;

bool Matches(const PsObject& pattern, const PsObject& candidate, int depth, int& comparisons) {
  if (depth > kMaxDepth || ++comparisons > kMaxComparisons) return false;
  // Arrays that are not equal as objects can still match by content, element by element; other
  // objects have to be equal here.
  if (pattern.Equals(candidate)) return true;
  if (!pattern.IsArray() || !candidate.IsArray()) return false;
  return std::ranges::equal(
      pattern.AsArray(), candidate.AsArray(),
      [&](const PsObject& a, const PsObject& b) { return Matches(a, b, depth + 1, comparisons); });
}

bool IsIdiom(const PsObject& value) {
  // An idiom is an array of exactly two arrays, pattern first and replacement second.
  return value.IsArray() && value.Length() == 2 && value.At(0).IsArray() && value.At(1).IsArray();
}

}  // namespace

void Idiomizer::Start() {
  const PsDict& systemdict = ctx_.dicts.SystemDict();
  // Pointers to the live dictionaries are kept, so a later change to `IdiomRecognition` takes
  // effect at the next `Match`.
  user_parameters_ = &systemdict.Get("userdict").AsDict().Get("@userparms").AsDict();
  const PsDict& category = systemdict.Get("@category").AsDict().Get("IdiomSet").AsDict();
  idiom_sets_ = &category.Get("GInstances").AsDict();
}

std::optional<PsObject> Idiomizer::Match(const PsObject& procedure) {
  // Testing `idiom_sets_` first also guards `user_parameters_`, since `Start` sets both.
  if (!idiom_sets_ || !user_parameters_->GetBool("IdiomRecognition", true)) return std::nullopt;
  // An empty `collected_serial_` equals no serial, so the first call and the first one after a
  // reset both collect.
  if (collected_serial_ != idiom_sets_->Serial()) CollectIdioms();
  for (const Idiom& idiom : idioms_) {
    // The count starts anew for each idiom, so a costly one does not use up the limit of those
    // after it. The first match wins.
    int comparisons = 0;
    if (Matches(idiom.pattern, procedure, 0, comparisons)) return idiom.replacement;
  }
  return std::nullopt;
}

void Idiomizer::OnRestore(size_t /*depth*/, PsLevel first_level) {
  const bool any_freed = std::ranges::any_of(idioms_, [&](const Idiom& idiom) {
    return idiom.pattern.Level() >= first_level || idiom.replacement.Level() >= first_level;
  });
  // The list itself stays, but `Match` compares serials before it touches an entry, so the old
  // objects are not used again.
  if (any_freed) collected_serial_.reset();
}

void Idiomizer::CollectIdioms() {
  idioms_.clear();
  for (const PsDictEntry& set : idiom_sets_->Entries()) {
    // Entries of the wrong shape are skipped without an error, here and in the inner loop.
    if (!set.value.IsDict()) continue;
    for (const PsDictEntry& entry : set.value.AsDict().Entries()) {
      if (IsIdiom(entry.value)) idioms_.push_back({entry.value.At(0), entry.value.At(1)});
    }
  }
  collected_serial_ = idiom_sets_->Serial();
}

}  // namespace veltrip
