// Symbol dictionary segments (T.88 6.5 and 7.4.2).

#include <climits>

#include "jbig2/jb2_text.h"

namespace veltrip {
namespace {

using enum Jb2Field;

void CheckSymbolCount(uint64_t count) {
  Jb2_CheckAllocation(count, sizeof(Jb2Symbols::value_type));
}

struct DictionaryFlags {
  explicit DictionaryFlags(Jb2Flags flags)
      : huffman(flags.TakeFlag()),
        aggregates(flags.TakeFlag()),
        table_choices(flags.Take(6)),
        adopts_contexts(flags.TakeFlag()),
        keeps_contexts(flags.TakeFlag()),
        generic_template(flags.Take(2)),
        refinement_template(flags.Take(1)) {}

  bool huffman;
  bool aggregates;  // symbols are made of, or refine, earlier ones
  Jb2Flags table_choices;
  bool adopts_contexts;
  bool keeps_contexts;
  int generic_template;
  int refinement_template;
};

class DictionaryReader {
 public:
  explicit DictionaryReader(Jb2SegmentInput& input)
      : input_(input),
        budget_(input.budget),
        flags_(Jb2Flags(input.reader.Read<uint16_t>())),
        custom_tables_(input.Referred<Jb2Huffman>()),
        coder_(input.reader, flags_.huffman, flags_.refinement_template, custom_tables_),
        generic_(flags_.generic_template),
        symbols_(input.ReferredSymbols()) {}

  Jb2SymDict Read() {
    Bio& reader = input_.reader;
    if (!flags_.huffman) generic_.ReadAdaptivePixels(reader);
    if (flags_.aggregates) coder_.refinement().ReadAdaptivePixels(reader);
    const uint32_t exported = reader.Read<uint32_t>();
    total_ = symbols_.size() + reader.Read<uint32_t>();
    CheckSymbolCount(std::max<uint64_t>(total_, exported));
    if (flags_.huffman) ChooseTables();
    if (flags_.adopts_contexts) AdoptContexts();

    coder_.Start(total_);
    for (int64_t height = 0; symbols_.size() < total_;) {
      if (coder_.RanOut()) Jb2_RaiseFormatError();
      budget_.SpendOnItems(1);
      height += coder_.Read(kHeightStep);
      const size_t before = symbols_.size();
      ReadHeightClass(height);
      // Skewed contexts can decode a great many empty classes from the filler after the data
      // without ever reading far enough to run out.
      if (symbols_.size() == before && coder_.PastEnd()) Jb2_RaiseFormatError();
    }
    Jb2SymDict dictionary = {ReadExports(exported)};
    if (flags_.keeps_contexts) {
      budget_.Spend(Jb2Size::kMaxSide, CHAR_BIT);  // what the largest set of contexts occupies
      dictionary.generic = generic_;
      dictionary.refinement = coder_.refinement();
    }
    return dictionary;
  }

 private:
  void ChooseTables() {
    constexpr int kCustom = Jb2SymbolCoder::kCustom, kForbidden = Jb2SymbolCoder::kForbidden;
    constexpr std::pair<Jb2Field, int> kFixedTables[] = {
        {kExportRun, 1},  {kFirstS, 6},        {kStepS, 8},
        {kStripStep, 11}, {kRefinedWidth, 15}, {kRefinedHeight, 15},
        {kRefinedX, 15},  {kRefinedY, 15},     {kRefinementSize, 1}};
    Jb2Flags choices = flags_.table_choices;
    coder_.ChooseTable(kHeightStep, choices, {4, 5, kForbidden, kCustom});
    coder_.ChooseTable(kWidthStep, choices, {2, 3, kForbidden, kCustom});
    coder_.ChooseTable(kBitmapSize, choices, {1, kCustom});
    coder_.ChooseTable(kInstanceCount, choices, {1, kCustom});
    for (const auto& [field, table] : kFixedTables) coder_.UseTable(field, table);
  }

  void AdoptContexts() {
    const std::vector<const Jb2SymDict*> dictionaries = input_.Referred<Jb2SymDict>();
    if (dictionaries.empty()) return;
    const Jb2SymDict& last = *dictionaries.back();
    if (last.generic) generic_.AdoptContexts(*last.generic);
    if (last.refinement) coder_.refinement().AdoptContexts(*last.refinement);
  }

  void ReadHeightClass(int64_t height) {
    const bool collective = flags_.huffman && !flags_.aggregates;
    std::vector<Jb2Size> waiting;
    int64_t width = 0;
    while (const std::optional<int64_t> step = coder_.ReadOrEnd(kWidthStep)) {
      if (symbols_.size() + waiting.size() == total_) Jb2_RaiseFormatError();
      width += *step;
      if (collective)
        waiting.emplace_back(width, height);
      else
        Add(ReadSymbol({width, height}));
    }
    if (collective) ReadCollectiveBitmap(waiting, height);
  }

  Jb2Bitmap ReadSymbol(Jb2Size size) {
    Jb2Bitmap symbol(size, budget_);
    if (!flags_.aggregates) {
      // Each symbol is a region of its own, so damaged data could have every one of many decode
      // a region's worth past its end; the page's budget bounds them together.
      generic_.Decode(coder_.arithmetic(), symbol, false, nullptr, &budget_);
      return symbol;
    }
    const int64_t instances = coder_.Read(kInstanceCount);
    if (instances <= 0) Jb2_RaiseFormatError();
    if (instances > 1) {
      Jb2_DecodeText(coder_, {.instances = instances}, symbols_, symbol, budget_);
      return symbol;
    }
    const Jb2Bitmap& reference = Jb2_ReadSymbol(coder_, symbols_);
    const int64_t dx = coder_.Read(kRefinedX);
    coder_.ReadRefinement(symbol, reference, dx, coder_.Read(kRefinedY), budget_);
    return symbol;
  }

  // The symbols of a class side by side, in MMR or as they stand.
  void ReadCollectiveBitmap(std::span<const Jb2Size> sizes, int64_t height) {
    int64_t width = 0;
    for (const Jb2Size size : sizes) width += size.width();
    Jb2Bitmap all({width, height}, budget_);
    const int64_t coded_size = coder_.Read(kBitmapSize);
    if (coded_size < 0) Jb2_RaiseFormatError();
    Bio coded(input_.reader.ReadBytes(coded_size > 0 ? coded_size : all.stride() * all.height()));
    if (coded_size > 0) Jb2_DecodeMMR(coded, all);
    for (int y = 0; coded_size == 0 && y < all.height(); ++y) {
      std::ranges::copy(coded.ReadBytes(all.stride()), all.Row(y));
      all.ClearPadding(y);
    }
    for (int x = 0; const Jb2Size size : sizes) {
      Add(all.Extract(x, 0, size, budget_));
      x += size.width();
    }
  }

  // A symbol holds only its rows between the first and the last that hold black, so that those
  // which damaged data declares large but leaves white hold little; what they hold is charged.
  void Add(Jb2Bitmap symbol) {
    budget_.SpendOnKeeping(1);
    budget_.Hold(symbol.DropWhiteEdges());
    symbols_.push_back(std::make_shared<const Jb2Bitmap>(std::move(symbol)));
  }

  // Runs of symbols that stay private and that are exported take turns.
  Jb2Symbols ReadExports(size_t announced) {
    constexpr int kMaxEmptyRuns = 4;
    Jb2Symbols exported;
    std::span<const Jb2Symbols::value_type> rest = symbols_;
    int empty_runs = 0;
    for (bool exporting = false; !rest.empty(); exporting = !exporting) {
      const int64_t run = coder_.Read(kExportRun);
      empty_runs = run == 0 ? empty_runs + 1 : 0;
      if (run < 0 || run > std::ssize(rest) || empty_runs > kMaxEmptyRuns) Jb2_RaiseFormatError();
      if (exporting) exported.insert(exported.end(), rest.begin(), rest.begin() + run);
      rest = rest.subspan(run);
    }
    if (exported.size() != announced) Jb2_RaiseFormatError();
    return exported;
  }

  Jb2SegmentInput& input_;
  Jb2Budget& budget_;
  const DictionaryFlags flags_;
  const std::vector<const Jb2Huffman*> custom_tables_;
  Jb2SymbolCoder coder_;
  Jb2GenericCoder generic_;
  Jb2Symbols symbols_;  // those referred to, then the new ones
  size_t total_ = 0;
};

}  // namespace

Jb2SymDict Jb2SymDict::FromSegment(Jb2SegmentInput& input) {
  return DictionaryReader(input).Read();
}

Jb2Symbols Jb2SegmentInput::ReferredSymbols() const {
  Jb2Symbols symbols;
  for (const Jb2SymDict* dictionary : Referred<Jb2SymDict>()) {
    CheckSymbolCount(symbols.size() + dictionary->symbols.size());
    budget.SpendOnItems(dictionary->symbols.size());
    symbols.insert(symbols.end(), dictionary->symbols.begin(), dictionary->symbols.end());
  }
  return symbols;
}

}  // namespace veltrip
