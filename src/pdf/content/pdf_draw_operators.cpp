// The operators of content streams: their table, the checking of operands, and the simple ones.

#include <algorithm>
#include <array>

#include "pdf/content/pdf_clr_pat.h"
#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdf_line_state.h"
#include "pdf/font/fnt_pt3.h"
#include "pdf/object/pdf_errors.h"

namespace veltrip {
namespace {

using Type = PdfOperand::Type;
using enum PaintTarget;
using enum FillRule;

// The longest names in the table, such as "BDC" and "scn", have three letters. Pack reads no
// further than this, so Find must turn longer keywords away before it packs them.
constexpr size_t kMaxOperatorLength = 3;
constexpr size_t kMaxTextArrayItems = 512;  // in one call of ShowTextArray

// The operands of one operator, already checked against its signature.
class Args {
 public:
  // Nothing is copied: the span and the texts read through it belong to the operand stack, and
  // hold until that is cleared. "Do" therefore copies its name into a string before DoXObject
  // clears the stack.
  explicit Args(std::span<PdfOperand> operands) : operands_(operands) {}

  std::span<PdfOperand> All() const { return operands_; }
  double Number(size_t i) const { return operands_[i].number; }
  int Integer(size_t i) const { return static_cast<int>(Number(i)); }
  // Takes operands i and i + 1, so the points of a curve start at 0, 2 and 4.
  GxPoint Point(size_t i) const { return {Number(i), Number(i + 1)}; }
  std::string_view Text(size_t i) const { return operands_[i].text; }
  std::span<const TextArrayItem> Array(size_t i) const { return operands_[i].elements; }
  GxMatrix Matrix() const { return GxMatrix::FromDoubles(Numbers<6>()); }

  template <size_t kCount>
  std::array<double, kCount> Numbers() const {
    std::array<double, kCount> numbers;
    for (size_t i = 0; i < kCount; ++i) numbers[i] = Number(i);
    return numbers;
  }

 private:
  std::span<PdfOperand> operands_;
};

// A name of up to three bytes as one number, in the order of the names.
constexpr uint32_t Pack(std::string_view name) {
  // The first letter lands in the highest of three bytes and missing letters count as zero: "B"
  // gives 0x420000, "B*" 0x422A00 and "BDC" 0x424443. Numeric order is thus the byte order of the
  // names, with a short name before the longer ones that it begins.
  uint32_t key = 0;
  for (size_t i = 0; i < kMaxOperatorLength; ++i) {
    // Without the cast to uint8_t, a byte above 0x7F could be negative where char is signed, and
    // would spoil the bytes already packed.
    key = key << 8 | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  }
  return key;
}

// The operators are found by their key in a hash table of this many slots, of which an empty one
// holds kNoSlot.
constexpr int kSlotBits = 8;
constexpr size_t kSlotCount = size_t{1} << kSlotBits;
// It cannot be mistaken for a place in the table, which has fewer than 128 entries.
constexpr uint8_t kNoSlot = 0xFF;

// The product wraps at 32 bits and its top eight bits are the slot, so the result is within 0 to
// 255. "B", 0x420000, gives 0x5FA20000 and so slot 95. The low bits would not do: the key of a
// one-letter name ends in 16 zero bits, and so does its product.
constexpr size_t HashSlot(uint32_t key) {
  constexpr uint32_t kMultiplier = 0x9E3779B1;  // spreads keys that differ in one letter
  return static_cast<uint32_t>(key * kMultiplier) >> (32 - kSlotBits);
}

// The letters of a signature are those of PdfOperand::Type; 'p' is a name or a dictionary.
// Operators with the signature kAnyOperands look at the stack themselves.
constexpr std::string_view kAnyOperands = "*";

// 'n' takes whatever counts as a number, while 'i' falls through to the last line and takes the
// integer type alone. Any other letter must be the value of a PdfOperand::Type.
bool Matches(const PdfOperand& operand, char letter) {
  if (letter == 'n') return operand.IsNumber();
  if (letter == 'p') return operand.type == Type::kName || operand.type == Type::kDictionary;
  return operand.type == static_cast<Type>(letter);
}

// Whether a signature asks for numbers alone, as most do; their operands are checked more simply.
constexpr bool TakesNumbersOnly(std::string_view signature) {
  // True for an empty signature too, so operators without operands take the simple path as well.
  return std::ranges::all_of(signature, [](char letter) { return letter == 'n'; });
}

// There must be as many operands as letters, which CheckOperands sees to: the loop below indexes
// the operands by the length of the signature.
bool AllMatch(std::span<const PdfOperand> operands, std::string_view signature, bool numbers_only) {
  if (numbers_only) {
    return std::ranges::all_of(operands,
                               [](const PdfOperand& operand) { return operand.IsNumber(); });
  }
  for (size_t i = 0; i < signature.size(); ++i) {
    // kAnyOperands gets here when exactly one operand is on the stack, since its own length is one
    // as well. The second test lets that operand pass whatever its type.
    if (!Matches(operands[i], signature[i]) && signature != kAnyOperands) return false;
  }
  return true;
}

// The topmost operands that the signature asks for; nothing when there are too few, or when one
// has the wrong type.
std::optional<Args> CheckOperands(std::span<PdfOperand> operands, std::string_view signature,
                                  bool numbers_only, FunctionRef<void(std::string_view)> warn) {
  // Surplus operands are dropped from the bottom, with a warning, and the operator still runs: "9
  // 1 0 0 rg" sets the colour 1 0 0. With too few, as in "1 0 rg", there is no telling which is
  // missing, and the operator is skipped.
  if (operands.size() != signature.size()) {
    if (signature == kAnyOperands) return Args(operands);
    if (operands.size() < signature.size()) {
      warn("Syntax error: not enough arguments");
      return std::nullopt;
    }
    warn("Syntax error: too many arguments");
    operands = operands.last(signature.size());
  }
  if (!AllMatch(operands, signature, numbers_only)) {
    warn("Syntax error: argument of the wrong type");
    return std::nullopt;
  }
  return Args(operands);
}

// The numbers at the top of the stack, as many as a colour can have.
class ColorOperands {
 public:
  // Counts down from the top until something is not a number or the array is full, then copies
  // that many in their original order. After "/X 0.1 0.2" the values are 0.1 and 0.2; with no
  // number on top there are none.
  explicit ColorOperands(std::span<const PdfOperand> operands) {
    while (count_ < std::min(operands.size(), values_.size()) &&
           operands[operands.size() - 1 - count_].IsNumber()) {
      ++count_;
    }
    std::ranges::transform(operands.last(count_), values_.begin(), &PdfOperand::number);
  }

  // The span points into this object. A temporary will do as the argument of a call, since it
  // lives until the call returns, but the span must not be kept.
  std::span<const double> Values() const { return std::span(values_).first(count_); }

 private:
  ColorValues values_;
  size_t count_ = 0;
};

}  // namespace

// The handlers and the table that leads to them. Being nested in PdfDraw, they may use its private
// state, such as the running stream and the marked content. They raise errors freely, because
// Execute catches them.
struct PdfDraw::Operators {
  // What Execute looks at before it runs a handler. Operators that must still do part of their
  // work in hidden content, such as those that show text or "BI", are kAlways and ask IsPainting
  // themselves.
  enum class Kind : uint8_t {
    kAlways,
    kColor,     // ignored where the colour is given from outside
    kPainting,  // ignored in hidden content
    kPathEnd,   // only ends the path in hidden content
  };
  using enum Kind;

  struct Entry {
    // Being constexpr, it lets the whole table, with its keys and numbers_only flags, be made at
    // compile time.
    constexpr Entry(std::string_view name, std::string_view signature,
                    void (*run)(PdfDraw&, PDi&, Args), Kind kind = kAlways)
        : key(Pack(name)),
          kind(kind),
          numbers_only(TakesNumbersOnly(signature)),
          signature(signature),
          run(run) {}

    uint32_t key;
    Kind kind;
    bool numbers_only;
    std::string_view signature;
    // A plain function pointer, which the static functions and the lambdas of CALL convert to
    // because they capture nothing.
    void (*run)(PdfDraw&, PDi&, Args);
  };

  static const Entry* Find(std::string_view name);

  static void Save(PdfDraw& draw, PDi& pdi, Args) {
    pdi.Save();
    // Counted for each stream, so that Run can undo the saves that the stream leaves open at its
    // end.
    ++draw.stream_.open_saves;
  }

  static void Restore(PdfDraw& draw, PDi& pdi, Args) {
    // A "Q" without a "q" in the same stream is ignored. It would otherwise take away a state that
    // Run or an enclosing stream has saved.
    if (draw.stream_.open_saves == 0) return;
    --draw.stream_.open_saves;
    pdi.Restore();
  }

  static void Concat(PdfDraw&, PDi& pdi, Args args) {
    // A matrix without an inverse is passed over, as the current matrix has to be inverted later,
    // for instance in VisibleBox.
    if (const GxMatrix matrix = args.Matrix(); matrix.IsInvertible()) pdi.Concat(matrix);
  }

  static void SetDash(PdfDraw&, PDi& pdi, Args args) {
    std::vector<double> lengths;
    // The array has the same kind of items as that of "TJ"; the number of each is a dash length
    // here, and the second operand is the phase.
    for (const TextArrayItem& element : args.Array(0)) lengths.push_back(element.adjustment);
    PDF_SetDash(pdi, lengths, args.Number(1));
  }

  template <PaintTarget kTarget>
  static void SetColorSpace(PdfDraw& draw, PDi& pdi, Args args) {
    // The name is sought with the resources of the running stream. When it is not found, the error
    // leaves the current space as it was.
    Ref<Clr> space = PdfRes::ColorSpaceByName(draw.stream_.resources, args.Text(0));
    if (!space) ERR_Raise(PdfException::SyntaxError);
    // A pattern space is given the interpreter before it is handed over, as pattern cells are
    // content streams too.
    if (auto* pattern_space = Cast<PdfClrPat>(space)) pattern_space->SetDraw(&draw);
    space->SetInitialColor();
    pdi.SetColorSpace(args.Text(0), std::move(space), kTarget);
  }

  template <PaintTarget kTarget>
  static void SetColor(PdfDraw&, PDi& pdi, Args args) {
    // How many numbers are needed depends on the current colour space, which is why the signature
    // leaves them open and they are gathered here.
    pdi.SetColor(ColorOperands(args.All()).Values(), kTarget);
  }

  template <PaintTarget kTarget>
  static void SetColorN(PdfDraw& draw, PDi& pdi, Args args) {
    const std::span<PdfOperand> operands = args.All();
    // A name on top selects a pattern, and the numbers below it are the colour for a pattern that
    // has none of its own: "0.2 0.4 0.6 /P1 scn" passes three values and the pattern P1. Without a
    // name the numbers are a plain colour.
    if (operands.empty() || operands.back().type != Type::kName) {
      return pdi.SetColorN(ColorOperands(operands).Values(), {}, nullptr, kTarget);
    }
    const std::string_view name = operands.back().text;
    pdi.SetColorN(ColorOperands(operands.first(operands.size() - 1)).Values(), name,
                  draw.stream_.resources->GetPattern(name), kTarget);
  }

  template <CurveKind kKind>
  static void CurveTo(PdfDraw&, PDi& pdi, Args args) {
    // "c" gives three points, while "v" and "y" give two, and the kind tells the interface which
    // control point is left out.
    std::array<GxPoint, kKind == CurveKind::kFull ? 3 : 2> points;
    for (size_t i = 0; i < points.size(); ++i) points[i] = args.Point(2 * i);
    pdi.CurveTo(points, kKind);
  }

  static void Rectangle(PdfDraw&, PDi& pdi, Args args) {
    pdi.Rectangle(args.Number(0), args.Number(1), args.Number(2), args.Number(3));
  }

  static void SetFont(PdfDraw& draw, PDi&, Args args) {
    draw.SelectFont(args.Text(0), draw.stream_.resources->GetFont(args.Text(0)), args.Number(1));
  }

  static void SetTextRender(PdfDraw&, PDi& pdi, Args args) {
    const int mode = args.Integer(0);
    // Checked before the cast, so that no value outside the enumeration is made; any other mode
    // leaves the current one in force.
    if (mode >= 0 && mode <= static_cast<int>(TextRender::kClip)) {
      pdi.SetTextRender(static_cast<TextRender>(mode));
    }
  }

  // Text in hidden content is skipped whole, so it does not move the text position; what the
  // operator says of lines and spacing still applies.
  static void ShowText(PdfDraw& draw, PDi& pdi, Args args) {
    if (draw.marks_.IsPainting()) pdi.ShowText(args.Text(0));
  }

  static void NextLineShow(PdfDraw& draw, PDi& pdi, Args args) {
    if (!draw.marks_.IsPainting()) return pdi.NextLine();
    pdi.NextLineShow(args.Text(0));
  }

  static void SpacingNextLineShow(PdfDraw& draw, PDi& pdi, Args args) {
    if (draw.marks_.IsPainting()) {
      // The text is the last operand but the first argument; the word spacing comes before the
      // character spacing in both.
      return pdi.SpacingNextLineShow(args.Text(2), args.Number(0), args.Number(1));
    }
    pdi.SetWordSpacing(args.Number(0));
    pdi.SetCharSpacing(args.Number(1));
    pdi.NextLine();
  }

  static void ShowTextArray(PdfDraw& draw, PDi& pdi, Args args) {
    if (!draw.marks_.IsPainting()) return;
    std::span<const TextArrayItem> items = args.Array(0);
    // An array of 1200 items goes out as 512, 512 and 176. One of exactly 512 takes a single call,
    // and an empty one still makes a call with no items.
    for (; items.size() > kMaxTextArrayItems; items = items.subspan(kMaxTextArrayItems)) {
      pdi.ShowTextArray(items.first(kMaxTextArrayItems));
    }
    pdi.ShowTextArray(items);
  }

  static void SetCharWidth(PdfDraw& draw, PDi& pdi, Args args) {
    // Has an effect only inside a glyph procedure. When the interface answers false, the loop in
    // Interpret ends before the next operator.
    if (draw.stream_.in_glyph) draw.stream_.stopped = !pdi.SetCharWidth(args.Point(0));
  }

  static void SetCacheDevice(PdfDraw& draw, PDi& pdi, Args args) {
    if (!draw.stream_.in_glyph) return;
    const GxRect box = {args.Number(2), args.Number(3), args.Number(4), args.Number(5)};
    // Such a glyph is painted in the colour of the text, so Execute ignores colour operators from
    // here on. The lock passes to streams run from this one and ends with this one.
    draw.stream_.colors_locked = true;
    draw.stream_.stopped = !pdi.SetCacheDevice(args.Point(0), box);
  }

  template <Bracket kBracket>
  static void Compatibility(PdfDraw& draw, PDi& pdi, Args) {
    int& depth = draw.stream_.compatibility_depth;
    // A surplus "EX" leaves the depth at zero, so a later "BX" still counts. A nested stream
    // starts at zero again, since Run does not hand the depth on.
    depth = kBracket == Bracket::kBegin ? depth + 1 : std::max(depth - 1, 0);
    pdi.Compatibility(kBracket);
  }

  // The name under which the second operand of "BDC" and "DP" finds its properties; empty for
  // properties given in place and for the operators that have none.
  static std::string_view PropertiesName(Args args) {
    // CheckOperands has cut the operands to the signature, so a single one means "BMC" or "MP".
    if (args.All().size() == 1 || args.All().back().type != Type::kName) return {};
    return args.All().back().text;
  }

  static PdfDictionary* Properties(PdfDraw& draw, Args args) {
    if (args.All().size() == 1) return nullptr;
    const PdfOperand& operand = args.All().back();
    // The dictionary still belongs to the operand, so the pointer is good only while the operands
    // stay on the stack.
    if (operand.type == Type::kDictionary) return operand.dictionary.get();
    return draw.stream_.resources->LookupProperties(operand.text);
  }

  static void BeginMarkedContent(PdfDraw& draw, PDi& pdi, Args args) {
    draw.marks_.Begin(pdi, args.Text(0), Properties(draw, args), PropertiesName(args));
  }

  static void MarkPoint(PdfDraw& draw, PDi& pdi, Args args) {
    pdi.MarkPoint(args.Text(0), Properties(draw, args), PropertiesName(args));
  }
};

// A handler that is one expression over `draw`, `pdi` and `args`.
#define CALL(expression)                                                                      \
  []([[maybe_unused]] PdfDraw& draw, [[maybe_unused]] PDi& pdi, [[maybe_unused]] Args args) { \
    expression;                                                                               \
  }

// One table of every operator. NOLINTNEXTLINE(readability-function-size)
const PdfDraw::Operators::Entry* PdfDraw::Operators::Find(std::string_view name) {
  // Each entry has a name, a signature, a handler and, unless it is kAlways, a kind. A new entry
  // must go where its bytes sort, capitals before small letters. "BI" runs in hidden content too,
  // since the image data has to be passed over, and "ID" is an error here because DoInlineImage
  // reads the one that belongs to an image.
  static constexpr Entry kTable[] = {
      {"\"", "nns", SpacingNextLineShow},
      {"'", "s", NextLineShow},
      {"B", "", CALL(pdi.FillStroke(kNonZero)), kPathEnd},
      {"B*", "", CALL(pdi.FillStroke(kEvenOdd)), kPathEnd},
      {"BDC", "/p", BeginMarkedContent},
      {"BI", "", CALL(draw.DoInlineImage())},
      {"BMC", "/", BeginMarkedContent},
      {"BT", "", CALL(pdi.BeginEndText(Bracket::kBegin))},
      {"BX", "", Compatibility<Bracket::kBegin>},
      {"CS", "/", SetColorSpace<kStroke>, kColor},
      {"DP", "/p", MarkPoint},
      {"Do", "/", CALL(draw.DoXObject(std::string(args.Text(0)))), kPainting},
      {"EMC", "", CALL(draw.marks_.End(pdi))},
      {"ET", "", CALL(pdi.BeginEndText(Bracket::kEnd))},
      {"EX", "", Compatibility<Bracket::kEnd>},
      {"F", "", CALL(pdi.Fill(kNonZero)), kPathEnd},
      {"G", "n", CALL(pdi.SetGray(args.Number(0), kStroke)), kColor},
      {"ID", kAnyOperands, CALL(ERR_Raise(PdfException::SyntaxError))},
      {"J", "i", CALL(PDF_SetLineCap(pdi, args.Integer(0)))},
      {"K", "nnnn", CALL(pdi.SetCMYK(args.Numbers<4>(), kStroke)), kColor},
      {"M", "n", CALL(pdi.SetMiterLimit(args.Number(0)))},
      {"MP", "/", MarkPoint},
      {"PS", kAnyOperands, CALL(return )},
      {"Q", "", Restore},
      {"RG", "nnn", CALL(pdi.SetRGB(args.Numbers<3>(), kStroke)), kColor},
      {"S", "", CALL(pdi.Stroke()), kPathEnd},
      {"SC", kAnyOperands, SetColor<kStroke>, kColor},
      {"SCN", kAnyOperands, SetColorN<kStroke>, kColor},
      {"T*", "", CALL(pdi.NextLine())},
      {"TD", "nn", CALL(pdi.MoveTextSetLeading(args.Point(0)))},
      {"TJ", "a", ShowTextArray},
      {"TL", "n", CALL(pdi.SetLeading(args.Number(0)))},
      {"Tc", "n", CALL(pdi.SetCharSpacing(args.Number(0)))},
      {"Td", "nn", CALL(pdi.MoveText(args.Point(0)))},
      {"Tf", "/n", SetFont},
      {"Tj", "s", ShowText},
      {"Tm", "nnnnnn", CALL(pdi.SetTextMatrix(args.Matrix()))},
      {"Tr", "i", SetTextRender},
      {"Ts", "n", CALL(pdi.SetTextRise(args.Number(0)))},
      {"Tw", "n", CALL(pdi.SetWordSpacing(args.Number(0)))},
      {"Tz", "n", CALL(pdi.SetHorizScaling(args.Number(0)))},
      {"W", "", CALL(pdi.Clip(kNonZero))},
      {"W*", "", CALL(pdi.Clip(kEvenOdd))},
      {"b", "", CALL(pdi.CloseFillStroke(kNonZero)), kPathEnd},
      {"b*", "", CALL(pdi.CloseFillStroke(kEvenOdd)), kPathEnd},
      {"c", "nnnnnn", CurveTo<CurveKind::kFull>},
      {"cm", "nnnnnn", Concat},
      {"cs", "/", SetColorSpace<kFill>, kColor},
      {"d", "an", SetDash},
      {"d0", "nn", SetCharWidth},
      {"d1", "nnnnnn", SetCacheDevice},
      {"f", "", CALL(pdi.Fill(kNonZero)), kPathEnd},
      {"f*", "", CALL(pdi.Fill(kEvenOdd)), kPathEnd},
      {"g", "n", CALL(pdi.SetGray(args.Number(0), kFill)), kColor},
      {"gs", "/", CALL(draw.ApplyExtGState(args.Text(0)))},
      {"h", "", CALL(pdi.ClosePath())},
      {"i", "n", CALL(pdi.SetFlatness(args.Number(0)))},
      {"j", "i", CALL(PDF_SetLineJoin(pdi, args.Integer(0)))},
      {"k", "nnnn", CALL(pdi.SetCMYK(args.Numbers<4>(), kFill)), kColor},
      {"l", "nn", CALL(pdi.LineTo(args.Point(0)))},
      {"m", "nn", CALL(pdi.MoveTo(args.Point(0)))},
      {"n", "", CALL(pdi.EndPath())},
      {"q", "", Save},
      {"re", "nnnn", Rectangle},
      {"rg", "nnn", CALL(pdi.SetRGB(args.Numbers<3>(), kFill)), kColor},
      {"ri", "/", CALL(pdi.SetRenderingIntent(GxAttr_IntentFromName(args.Text(0))))},
      {"s", "", CALL(pdi.CloseStroke()), kPathEnd},
      {"sc", kAnyOperands, SetColor<kFill>, kColor},
      {"scn", kAnyOperands, SetColorN<kFill>, kColor},
      {"sh", "/", CALL(draw.DoShading(args.Text(0))), kPainting},
      {"v", "nnnn", CurveTo<CurveKind::kNoFirstPoint>},
      {"w", "n", CALL(pdi.SetLineWidth(args.Number(0)))},
      {"y", "nnnn", CurveTo<CurveKind::kNoLastPoint>},
  };
  static_assert(std::ranges::is_sorted(kTable, {}, &Entry::key));
  // Keeps each index below kNoSlot and more than half of the slots empty. The searches below need
  // empty slots to stop at, and stay short with this many.
  static_assert(std::size(kTable) < kSlotCount / 2);

  // Each operator's place in the table, in the first free slot from the one its key hashes to.
  static constexpr auto kSlots = [] {
    std::array<uint8_t, kSlotCount> slots;
    // Zero would not do as the mark of an empty slot, since it is the place of the first entry.
    slots.fill(kNoSlot);
    for (size_t i = 0; i < std::size(kTable); ++i) {
      // When slot 95 is taken the entry tries 96, and after 255 it goes on at 0. The search below
      // must step in the same way to find it.
      size_t slot = HashSlot(kTable[i].key);
      while (slots[slot] != kNoSlot) slot = (slot + 1) % kSlotCount;
      slots[slot] = static_cast<uint8_t>(i);
    }
    return slots;
  }();

  if (name.size() > kMaxOperatorLength) return nullptr;
  const uint32_t key = Pack(name);
  // An empty slot proves that the name is unknown, for the entry would have been put there at the
  // latest. The keys are compared because different names can share a run of slots.
  for (size_t slot = HashSlot(key); kSlots[slot] != kNoSlot; slot = (slot + 1) % kSlotCount) {
    if (kTable[kSlots[slot]].key == key) return &kTable[kSlots[slot]];
  }
  return nullptr;
}

#undef CALL

// Interpret calls this for each keyword and clears the operands afterwards, whether or not the
// operator ran. The operands are checked before the kind, so a malformed operator is reported even
// where it would have been ignored.
void PdfDraw::Execute(std::string_view keyword) {
  const Operators::Entry* entry = Operators::Find(keyword);
  if (!entry) {
    // Between "BX" and "EX" unknown operators are passed over in silence.
    if (stream_.compatibility_depth == 0) Warn("Syntax error on page");
    return;
  }
  const auto args = CheckOperands(operands_.Operands(), entry->signature, entry->numbers_only,
                                  [this](std::string_view why) { Warn(why); });
  if (!args || (entry->kind == Operators::kColor && stream_.colors_locked)) return;
  if (!marks_.IsPainting()) {
    if (entry->kind == Operators::kPainting) return;
    // The path is dropped unpainted; left open, it would be joined to the next one that is
    // painted.
    if (entry->kind == Operators::kPathEnd) return pdi_->EndPath();
  }
  // A fault in the operator or in the object that it draws costs only that.
  if (const auto damage = DamageIn([&] { entry->run(*this, *pdi_, *args); })) {
    Warn("ignored exception", *damage);
  }
}

void PdfDraw::SelectFont(std::string_view name, Ref<Fnt> font, double size) {
  // Raised before the interface is touched, so the font selected earlier stays.
  if (!font) ERR_Raise(PdfException::SyntaxError);
  // The glyphs of a Type 3 font are content streams, which the font runs through RunGlyph of the
  // drawer set here.
  if (auto* type3 = Cast<FntPT3>(font)) type3->SetGlyphDrawer(this);
  pdi_->SetFont(name, std::move(font), size);
}

}  // namespace veltrip
