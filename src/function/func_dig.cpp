/*
 * Cuts the domain of a one-input function into linear entries in the way that suits its kind: at
 * grid lines, by halving, or piece by piece. DigitiseOver runs the result through a Merger and
 * falls back on one exact entry where nothing comes out, so that its list is never empty, as
 * AppendMapped needs. A stitching function takes in the forms of its pieces through
 * AppendFunction, which Combine also uses to map each function onto 0..1. For several functions,
 * Combine then zips the lists into one.
 */
#include "function/func_dig.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "function/exponential_function.h"
#include "function/sampled_function.h"
#include "function/stitching_function.h"
#include "runtime/numeric.h"
#include "runtime/recent_cache.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

using Entries = std::vector<FuncDigEntry>;

constexpr size_t kMaxEntries = 65536;
constexpr double kMergeTolerance = 1.0 / 512;
constexpr double kCurveTolerance = 1.0 / 255;
constexpr double kMaxStartingEntries = 16;
// With at most 16 starting intervals of up to 2^8 = 256 entries, a power function yields no more
// than 4096 entries before merging.
constexpr int kMaxHalvings = 8;

// A gradient that many shadings repeat shares one form (see UniFunc::GetFuncDig), and each of those
// shadings wants it over the same domain. So the last few forms over a domain are kept, under the
// shared form that they come from, which the key holds on to. Other forms are not kept, as their
// size is not bounded.
constexpr size_t kMappedForms = 8;
using FormOver = std::pair<std::shared_ptr<const FuncDig>, Interval>;
using MappedForms = RecentCache<FormOver, std::shared_ptr<const FuncDig>, kMappedForms>;
constinit ThreadVar<MappedForms> mapped_forms;

std::vector<double> OutputsAt(Function& function, double t) {
  std::vector<double> outputs(function.NOutput());
  function.Evaluate(std::span(&t, 1), outputs);
  return outputs;
}

std::vector<double> ValuesAt(const FuncDigEntry& entry, double t) {
  std::vector<double> values(entry.c0.size());
  for (size_t i = 0; i < values.size(); ++i) values[i] = entry.ValueAt(i, t);
  return values;
}

bool AreClose(std::span<const double> a, std::span<const double> b, double tolerance) {
  return std::ranges::equal(a, b,
                            [&](double x, double y) { return std::fabs(x - y) <= tolerance; });
}

FuncDigEntry Chord(Function& function, Interval t, bool exact = false) {
  return {t, OutputsAt(function, t.low), OutputsAt(function, t.high), exact};
}

Entries OneExactEntry(Function& function, Interval t) { return {Chord(function, t, true)}; }

// Joins entries for as long as one straight line passes near all the breakpoints it replaces.
class Merger {
 public:
  // The run keeps its low end and c0 and takes over the far end of the new entry, so entries must
  // come in rising order and without gaps.
  void Add(FuncDigEntry entry) {
    if (!merged_.empty() && Continues(merged_.back(), entry.t, entry.c0, entry.c1, entry.exact)) {
      merged_.back().t.high = entry.t.high;
      merged_.back().c1 = std::move(entry.c1);
      return;
    }
    Start(std::move(entry));
  }
  // The same for a linear entry given by its outputs, which are copied only where it starts a run.
  void Add(Interval t, std::span<const double> c0, std::span<const double> c1) {
    if (!merged_.empty() && Continues(merged_.back(), t, c0, c1, false)) {
      merged_.back().t.high = t.high;
      merged_.back().c1.assign(c1.begin(), c1.end());
      return;
    }
    Start({t, {c0.begin(), c0.end()}, {c1.begin(), c1.end()}});
  }

  Entries Take() { return std::move(merged_); }

 private:
  void Start(FuncDigEntry entry) {
    constexpr double kAny = std::numeric_limits<double>::infinity();
    slopes_.assign(entry.c0.size(), {-kAny, kAny});
    merged_.push_back(std::move(entry));
  }

  // Narrows the slopes to those that pass the breakpoint between the run and the next entry.
  bool Continues(const FuncDigEntry& run, Interval t, std::span<const double> c0,
                 std::span<const double> c1, bool exact) {
    if (run.exact || exact) return false;
    for (size_t i = 0; i < slopes_.size(); ++i) {
      // The values on the two sides differ where the function jumps. The line must pass within the
      // tolerance of both, which a jump of more than twice the tolerance rules out.
      const auto [lower, upper] = std::minmax(run.c1[i], c0[i]);
      Interval& allowed = slopes_[i];
      // The run starts at its c0, so a bound on the height at the breakpoint becomes a bound on
      // the slope. From 0 at t = 0, a breakpoint of 0.5 at t = 0.5 allows slopes within 1/256 of
      // 1: an end of 1 at t = 1 joins, one of 0.9 does not.
      allowed.low = std::max(allowed.low, (upper - kMergeTolerance - run.c0[i]) / run.t.Width());
      allowed.high = std::min(allowed.high, (lower + kMergeTolerance - run.c0[i]) / run.t.Width());
      const double slope = (c1[i] - run.c0[i]) / (t.high - run.t.low);
      // Written so that a NaN slope ends the run too. Some outputs may have narrowed their bounds
      // by then, but Start resets them all.
      if (!(slope >= allowed.low && slope <= allowed.high)) return false;
    }
    return true;
  }

  Entries merged_;
  std::vector<Interval> slopes_;  // that each output of the last entry may still take
};

// The breakpoints lie where the input meets a grid line. The entries go straight to the merger, so
// that only the runs it keeps are stored.
void DigitiseSampled(UniFunc0& function, Interval domain, Merger& merger) {
  const Interval encode = function.GetEncode(0);
  const Interval grid = {0, function.GetSize(0) - 1.0};
  const auto first = static_cast<int>(std::ceil(grid.Clamp(encode.Sorted().low)));
  const auto last = static_cast<int>(std::floor(grid.Clamp(encode.Sorted().high)));
  if (last - first > static_cast<int>(kMaxEntries)) {
    return merger.Add(Chord(function, domain, true));
  }

  std::vector<double> breaks = {domain.low, domain.high};
  for (int line = first; line <= last; ++line) {
    breaks.push_back(domain.Clamp(Interpolate(line, encode, domain)));
  }
  std::ranges::sort(breaks);
  std::vector<double> low(function.NOutput()), high(function.NOutput());
  bool started = false;
  for (size_t i = 1; i < breaks.size(); ++i) {
    const Interval t = {breaks[i - 1], breaks[i]};
    if (t.Width() == 0) continue;
    // After the first stretch, the swap below hands on the outputs at the shared breakpoint, so
    // none is evaluated twice.
    if (!started) function.Evaluate(std::span(&t.low, 1), low);
    function.Evaluate(std::span(&t.high, 1), high);
    merger.Add(t, low, high);
    std::swap(low, high);
    started = true;
  }
}

void AddHalvedUntilStraight(Function& function, Interval t, int halvings_left, Entries& entries) {
  FuncDigEntry chord = Chord(function, t);
  const double middle = t.At(0.5);
  // Outputs of NaN do not count as close, so the limit on halvings is what ends the recursion for
  // them.
  if (halvings_left == 0 ||
      AreClose(ValuesAt(chord, middle), OutputsAt(function, middle), kCurveTolerance)) {
    entries.push_back(std::move(chord));
    return;
  }
  AddHalvedUntilStraight(function, {t.low, middle}, halvings_left - 1, entries);
  AddHalvedUntilStraight(function, {middle, t.high}, halvings_left - 1, entries);
}

// Starts from intervals that halve toward the steep end.
Entries DigitiseExponential(UniFunc2& function, Interval domain) {
  const double power = std::fabs(function.GetN());
  const bool steep_at_start = power <= 0.5;
  const double steepness = power == 0 ? 1 : steep_at_start ? 1 / power : power;
  // An exponent of 3 gives three intervals, cut at 1/2 and 3/4; one of 0.25 gives four, cut at
  // 1/8, 1/4 and 1/2.
  const auto count = static_cast<int>(Interval{1, kMaxStartingEntries}.Clamp(steepness));

  Entries entries;
  double start = domain.low;
  for (int i = 1; i <= count; ++i) {
    const double fraction = steep_at_start ? std::ldexp(1.0, i - count) : 1 - std::ldexp(1.0, -i);
    // The last interval takes the domain's end itself, as the fraction may fall short of 1: for an
    // exponent of 3 it would be 7/8.
    const double end = i == count ? domain.high : domain.At(fraction);
    AddHalvedUntilStraight(function, {start, end}, kMaxHalvings, entries);
    start = end;
  }
  return entries;
}

// Appends the stretch `from` of a digitised function, mapped onto the rising interval `to`.
// Beyond its entries a function keeps its end values.
void AppendMapped(std::span<const FuncDigEntry> source, Interval from, Interval to, Entries& out) {
  const Interval wanted = from.Sorted();
  const size_t first_added = out.size();
  const auto add = [&](FuncDigEntry part) {
    part.t = {Interpolate(part.t.low, from, to), Interpolate(part.t.high, from, to)};
    // Backward input turns each part around. With `from` 1..0 and `to` 0..1, the part 0..0.25 maps
    // to 1..0.75 and is stored as 0.75..1 with its outputs exchanged.
    if (from.high < from.low) {
      std::swap(part.t.low, part.t.high);
      std::swap(part.c0, part.c1);
    }
    if (part.t.Width() > 0) out.push_back(std::move(part));
  };

  const FuncDigEntry& front = source.front();
  const FuncDigEntry& back = source.back();
  if (wanted.low < front.t.low) add({{wanted.low, wanted.Clamp(front.t.low)}, front.c0, front.c0});
  for (const FuncDigEntry& entry : source) {
    const Interval t = {std::max(entry.t.low, wanted.low), std::min(entry.t.high, wanted.high)};
    if (t.Width() > 0) add({t, ValuesAt(entry, t.low), ValuesAt(entry, t.high), entry.exact});
  }
  if (wanted.high > back.t.high) add({{wanted.Clamp(back.t.high), wanted.high}, back.c1, back.c1});

  // The parts were added in falling order. Those that `out` held before this call belong to
  // earlier pieces and must stay in place.
  if (from.high < from.low) std::reverse(out.begin() + first_added, out.end());
}

Entries DigitiseOver(UniFunc& function, Interval domain);

// The entries of any function over `from`, mapped onto `to`.
void AppendFunction(Function& function, Interval from, Interval to, Entries& out) {
  const size_t size_before = out.size();
  if (auto* power = Cast<UniFunc2>(&function)) {
    // Its breakpoints suit one interval only, and documents use small parts of wide domains.
    const Interval domain = power->GetDomain()[0];
    // If `from` lies wholly outside the domain, this is a single point. With 2..3 over a domain
    // 0..1, the form is one entry at 1, which AppendMapped extends as a flat part.
    const Interval used = Interval{domain.Clamp(from.low), domain.Clamp(from.high)}.Sorted();
    AppendMapped(DigitiseOver(*power, used), from, to, out);
  } else if (auto* defined = Cast<UniFunc>(&function)) {
    AppendMapped(defined->GetFuncDig()->Entries(), from, to, out);
  }
  // Nothing was added when the function is no UniFunc, or when `from` is a single point and the
  // mapped parts have no width. The point becomes a constant linear entry; any other stretch is
  // marked exact. Either way there is an entry, which Combine relies on.
  if (out.size() > size_before) return;
  out.push_back(Chord(function, from, from.low != from.high));
  out.back().t = to;
}

Entries DigitiseStitching(UniFunc3& function, Interval domain) {
  Entries entries;
  for (const UniFunc3::Piece& piece : function.GetPieces()) {
    const Interval t = {domain.Clamp(piece.subdomain.low), domain.Clamp(piece.subdomain.high)};
    if (!(t.Width() > 0)) continue;
    const Interval encoded = {Interpolate(t.low, piece.subdomain, piece.encode),
                              Interpolate(t.high, piece.subdomain, piece.encode)};
    AppendFunction(*piece.function, encoded, t, entries);
    if (entries.size() > kMaxEntries) return OneExactEntry(function, domain);
  }
  // Compute clamps the pieces' outputs to this function's range, so the ends are held to it as
  // well.
  for (FuncDigEntry& entry : entries) {
    for (size_t i = 0; i < entry.c0.size(); ++i) {
      entry.c0[i] = function.GetRange()[i].Clamp(entry.c0[i]);
      entry.c1[i] = function.GetRange()[i].Clamp(entry.c1[i]);
    }
  }
  return entries;
}

// An empty list means that no linear form is known, and DigitiseOver then makes an exact entry.
Entries DigitiseByKind(UniFunc& function, Interval domain) {
  if (auto* power = Cast<UniFunc2>(&function)) return DigitiseExponential(*power, domain);
  if (auto* stitching = Cast<UniFunc3>(&function)) return DigitiseStitching(*stitching, domain);
  return {};
}

void Digitise(UniFunc& function, Interval domain, Merger& merger) {
  // The negated test turns away NaN as well as empty, backward and infinite domains.
  if (!(domain.Width() > 0 && std::isfinite(domain.Width()))) return;
  if (auto* sampled = Cast<UniFunc0>(&function)) return DigitiseSampled(*sampled, domain, merger);
  for (FuncDigEntry& entry : DigitiseByKind(function, domain)) merger.Add(std::move(entry));
}

Entries DigitiseOver(UniFunc& function, Interval domain) {
  Merger merger;
  Digitise(function, domain, merger);
  Entries entries = merger.Take();
  return entries.empty() ? OneExactEntry(function, domain) : entries;
}

// One entry for each stretch between the breakpoints of all lists, with their first outputs.
Entries Zip(std::span<const Entries> lists) {
  std::vector<double> breaks = {0, 1};
  for (const Entries& list : lists) {
    for (const FuncDigEntry& entry : list) breaks.push_back(ClampUnit(entry.t.high));
  }
  // Lists broken at 0.5 and at 0.25 give the stretches 0..0.25, 0.25..0.5 and 0.5..1. A breakpoint
  // that several lists share comes up repeatedly and is skipped below as an empty stretch.
  std::ranges::sort(breaks);

  Entries zipped;
  // The breakpoints rise, so a cursor moves forward only, and it stops on the last entry. Each
  // list must hold at least one.
  std::vector<size_t> cursors(lists.size());
  for (size_t at = 1; at < breaks.size(); ++at) {
    FuncDigEntry entry = {{breaks[at - 1], breaks[at]}, {}, {}};
    if (entry.t.Width() == 0) continue;
    for (size_t i = 0; i < lists.size(); ++i) {
      size_t& cursor = cursors[i];
      while (cursor + 1 < lists[i].size() && lists[i][cursor].t.high <= entry.t.low) ++cursor;
      const FuncDigEntry& source = lists[i][cursor];
      entry.c0.push_back(source.c0.empty() ? 0 : source.ValueAt(0, entry.t.low));
      entry.c1.push_back(source.c0.empty() ? 0 : source.ValueAt(0, entry.t.high));
      entry.exact |= source.exact;
    }
    zipped.push_back(std::move(entry));
  }
  return zipped;
}

}  // namespace

FuncDig FuncDig::Of(UniFunc& function) {
  if (function.NInput() != 1) ERR_Raise(Error::RangeCheck);
  return FuncDig(DigitiseOver(function, function.GetDomain()[0]));
}

std::shared_ptr<const FuncDig> FuncDig::Combine(std::span<const Ref<Function>> functions,
                                                Interval t) {
  const auto shared = [](std::vector<FuncDigEntry> entries) {
    return std::make_shared<const FuncDig>(FuncDig(std::move(entries)));
  };
  const auto alone = [&](Function& function) {
    std::vector<FuncDigEntry> entries;
    AppendFunction(function, t, Interval{}, entries);
    return shared(std::move(entries));
  };
  if (functions.size() == 1) {
    Function& function = *functions[0];
    auto* defined = Cast<UniFunc>(&function);
    // A power function is left out because AppendFunction digitises it anew for the part in use,
    // not from its shared form.
    if (!defined || Cast<UniFunc2>(&function) || !defined->SharesFuncDig()) return alone(function);
    return mapped_forms.Get().FindOrMake({defined->GetFuncDig(), t},
                                         [&] { return alone(function); });
  }
  std::vector<std::vector<FuncDigEntry>> lists(functions.size());
  size_t n_entries = 0;
  for (size_t i = 0; i < functions.size(); ++i) {
    AppendFunction(*functions[i], t, Interval{}, lists[i]);
    n_entries += lists[i].size();
  }
  // One exact entry for each list leaves Zip a single stretch over 0..1, with the outputs at the
  // outer ends.
  if (n_entries > kMaxEntries) {
    for (auto& list : lists) list = {{Interval{}, list.front().c0, list.back().c1, true}};
  }
  return shared(Zip(lists));
}

}  // namespace veltrip
