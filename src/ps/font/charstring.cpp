/*
 * Runs a Type 1 charstring and returns its outline and advance width. Interpret reads decrypted
 * bytes, pushes numbers on an argument stack, and hands each command first to Draw, which builds
 * the path, and then to Control, which handles metrics, calls and arithmetic. Subroutines and the
 * two parts of an accented character go back through Interpret, sharing the stack, the current
 * point, the outline and the limits on depth and commands. Flex and hint replacement are handled
 * natively, while other subroutines with higher or negative numbers run as PostScript from the
 * Private dictionary. One CharStringRun serves one glyph, because its state is not reset.
 */
#include "ps/font/charstring.h"

#include <array>
#include <cmath>
#include <vector>

#include "font/builtin_encodings.h"
#include "font/code_map.h"
#include "ps/font/ps_font.h"

namespace veltrip {
namespace {

constexpr int kDefaultLenIV = 4;
constexpr double kDefaultAdvance = 250;
constexpr size_t kMaxArguments = 64;
// One reference point, then three points for each of two curves.
constexpr size_t kFlexPoints = 7;
constexpr int kMaxCallDepth = 16;
constexpr int kMaxCommands = 100'000;

constexpr int kFirstNumberByte = 32;
// Keeps two-byte commands apart from one-byte ones: the bytes 12 12 become 268, kDiv, while a
// single 12 is kEscape.
constexpr int kEscaped = 0x100;  // added to the byte that follows kEscape

enum class Command {
  kHStem = 1,
  kVStem = 3,
  kVMoveTo = 4,
  kRLineTo = 5,
  kHLineTo = 6,
  kVLineTo = 7,
  kRRCurveTo = 8,
  kClosePath = 9,
  kCallSubr = 10,
  kReturn = 11,
  kEscape = 12,
  kHsbw = 13,
  kEndChar = 14,
  kRMoveTo = 21,
  kHMoveTo = 22,
  kVHCurveTo = 30,
  kHVCurveTo = 31,
  kVStem3 = kEscaped + 1,
  kHStem3 = kEscaped + 2,
  kSeac = kEscaped + 6,
  kSbw = kEscaped + 7,
  kDiv = kEscaped + 12,
  kCallOtherSubr = kEscaped + 16,
  kPop = kEscaped + 17,
  kSetCurrentPoint = kEscaped + 33,
};

enum class OtherSubr { kEndFlex = 0, kStartFlex = 1, kFlexPoint = 2, kReplaceHints = 3 };

[[noreturn]] void RaiseInvalid() { ERR_Raise(PSE::invalidfont); }

// Decrypts a charstring as it is read. A negative lenIV means that it is not encrypted.
class CharStringReader {
 public:
  CharStringReader(ByteView bytes, int len_iv) : rest_(bytes), encrypted_(len_iv >= 0) {
    if (std::cmp_less(bytes.size(), len_iv)) ERR_Raise(PSE::unregistered);
    // The leading bytes are dropped through Byte because each one moves the key on. With a
    // negative lenIV the loop does not run; with 0 the text is encrypted but has nothing to drop.
    for (int i = 0; i < len_iv; ++i) Byte();
  }

  bool AtEnd() const { return rest_.empty(); }

  int Byte() {
    constexpr uint32_t kMultiplier = 52845;
    constexpr uint32_t kIncrement = 22719;
    if (AtEnd()) RaiseInvalid();
    const uint8_t cipher = rest_.front();
    rest_ = rest_.subspan(1);
    if (!encrypted_) return cipher;
    const int plain = cipher ^ (key_ >> 8);
    // The next key depends on this cipher byte, so bytes can only be read in order. The arithmetic
    // is unsigned and is cut to 16 bits when stored: key 4330 and cipher 16 give plain 0 and the
    // next key 48945.
    key_ = (cipher + key_) * kMultiplier + kIncrement;
    return plain;
  }

  // The number that starts with the byte just read.
  int32_t Number(int first) {
    constexpr int kSmallBias = 139;
    constexpr int kFirstPositive = 247;
    constexpr int kFirstNegative = 251;
    constexpr int kLong = 255;
    constexpr int kTwoByteBias = 108;
    // One byte covers -107 to 107, as 139 gives 0. Two bytes reach from 108 to 1131 either way:
    // 247 0 is 108, and 251 0 is -108. After 255 come four bytes, highest first, as a signed
    // integer.
    if (first < kFirstPositive) return first - kSmallBias;
    if (first < kFirstNegative) return ((first - kFirstPositive) << 8) + Byte() + kTwoByteBias;
    if (first < kLong) return -(((first - kFirstNegative) << 8) + Byte() + kTwoByteBias);
    uint32_t value = 0;
    for (size_t i = 0; i < sizeof value; ++i) value = value << 8 | Byte();
    return static_cast<int32_t>(value);
  }

 private:
  ByteView rest_;
  bool encrypted_ = true;
  uint16_t key_ = 4330;
};

class CharStringRun {
 public:
  CharStringRun(PsiContext& ctx, const CharStringFont& font)
      : ctx_(ctx), font_(font), len_iv_(PrivateInt("lenIV", kDefaultLenIV)) {}

  PsGlyph Run(ByteView charstring) {
    Interpret(charstring);
    return {outline_, advance_};
  }

 private:
  int PrivateInt(std::string_view key, int fallback) const {
    return font_.private_dict ? font_.private_dict->GetInt(key, fallback) : fallback;
  }

  // The element of an array in Private, or null.
  const PsObject* PrivateElement(std::string_view key, int index) const {
    const PsObject* array = font_.private_dict ? font_.private_dict->Find(key) : nullptr;
    // A negative index turns into a huge unsigned one, so it counts as absent too.
    const bool present = array && array->IsArray() && static_cast<size_t>(index) < array->Length();
    return present ? &array->At(index) : nullptr;
  }

  void Push(double value) {
    if (depth_ == kMaxArguments) RaiseInvalid();
    arguments_[depth_++] = value;
  }

  // The top arguments, deepest first.
  std::span<const double> Take(size_t count) {
    if (count > depth_) RaiseInvalid();
    depth_ -= count;
    // The span looks into arguments_, so its values hold only until the next Push overwrites them.
    return {arguments_.data() + depth_, count};
  }

  // The same for a command that leaves nothing on the stack.
  std::span<const double> TakeLast(size_t count) {
    const std::span<const double> values = Take(count);
    depth_ = 0;
    return values;
  }

  int TakeInt() { return SaturateCast<int>(Take(1)[0]); }

  void Interpret(ByteView charstring) {
    const NestingGuard nesting(call_depth_, kMaxCallDepth, PSE::invalidfont);
    CharStringReader reader(charstring, len_iv_);
    // A charstring may end without `return` or `endchar`. ended_ is shared by all nested calls, so
    // an `endchar` inside a subroutine stops its callers as well.
    while (!reader.AtEnd() && !ended_) {
      const int byte = reader.Byte();
      if (byte >= kFirstNumberByte) {
        Push(reader.Number(byte));
        continue;
      }
      // Counted over the whole glyph, since the depth limit alone would not bound subroutines that
      // call others many times over.
      if (++command_count_ > kMaxCommands) ERR_Raise(PSE::limitcheck);
      auto command = static_cast<Command>(byte);
      if (command == Command::kEscape) command = static_cast<Command>(kEscaped + reader.Byte());
      if (command == Command::kReturn) return;
      if (!Draw(command)) Control(command);
    }
  }

  // False when it is not a command that builds the path.
  bool Draw(Command command) {
    std::span<const double> v;
    switch (command) {
      case Command::kRMoveTo:
        v = TakeLast(2);
        return Move({v[0], v[1]});
      case Command::kHMoveTo:
        return Move({TakeLast(1)[0], 0});
      case Command::kVMoveTo:
        return Move({0, TakeLast(1)[0]});
      case Command::kRLineTo:
        v = TakeLast(2);
        return Line({v[0], v[1]});
      case Command::kHLineTo:
        return Line({TakeLast(1)[0], 0});
      case Command::kVLineTo:
        return Line({0, TakeLast(1)[0]});
      case Command::kRRCurveTo:
        v = TakeLast(6);
        return Curve({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
      case Command::kVHCurveTo:
        v = TakeLast(4);
        return Curve({0, v[0]}, {v[1], v[2]}, {v[3], 0});
      case Command::kHVCurveTo:
        v = TakeLast(4);
        return Curve({v[0], 0}, {v[1], v[2]}, {0, v[3]});
      case Command::kClosePath:
        // Only a subpath that has a segment is closed. The current point stays, so a line that
        // follows without a move starts a new subpath there.
        if (std::exchange(subpath_open_, false)) outline_->ClosePath();
        return true;
      default:
        return false;
    }
  }

  void Control(Command command) {
    std::span<const double> v;
    switch (command) {
      case Command::kHStem:
      case Command::kVStem:
        // Hints are not used, but their arguments still have to leave the stack.
        return static_cast<void>(TakeLast(2));
      case Command::kHStem3:
      case Command::kVStem3:
        return static_cast<void>(TakeLast(6));
      case Command::kHsbw:
        v = TakeLast(2);
        return SetMetrics({v[0], 0}, {v[1], 0});
      case Command::kSbw:
        v = TakeLast(4);
        return SetMetrics({v[0], v[1]}, {v[2], v[3]});
      case Command::kSetCurrentPoint:
        v = TakeLast(2);
        point_ = accent_offset_ + GxPoint{v[0], v[1]};
        return;
      case Command::kEndChar:
        ended_ = true;
        return;
      case Command::kDiv:
        return Divide();
      case Command::kCallSubr:
        return CallSubroutine(TakeInt());
      case Command::kCallOtherSubr:
        return CallOtherSubr();
      case Command::kPop:
        return Push(PopResult());
      case Command::kSeac:
        return DrawAccented();
      // Unknown commands are ignored and leave their arguments in place.
      default:
        return;
    }
  }

  void SetMetrics(GxPoint side_bearing, GxPoint advance) {
    point_ = accent_offset_ + side_bearing;
    // The parts of an accented character set only their starting point; the advance and side
    // bearing stay those of the whole.
    if (in_accented_) return;
    side_bearing_ = side_bearing;
    advance_ = advance;
  }

  // A subpath starts with its first segment, so moves and flex leave no stray points.
  void OpenSubpath() {
    if (!std::exchange(subpath_open_, true)) outline_->MoveTo(point_);
  }

  GxPoint Advance(GxPoint delta) { return point_ = point_ + delta; }

  bool Move(GxPoint delta) {
    Advance(delta);
    // Flex moves only mark points for the coming curves, so they must not end the subpath that
    // those curves continue.
    if (!in_flex_) subpath_open_ = false;
    return true;
  }

  bool Line(GxPoint delta) {
    // Opened before the point advances, because the subpath starts at the old point.
    OpenSubpath();
    outline_->LineTo(Advance(delta));
    return true;
  }

  bool Curve(GxPoint first, GxPoint second, GxPoint third) {
    OpenSubpath();
    // Each delta is relative to the point before it, so the three advances must happen in this
    // order.
    const GxPoint control1 = Advance(first);
    const GxPoint control2 = Advance(second);
    outline_->CurveTo(control1, control2, Advance(third));
    return true;
  }

  void Divide() {
    const std::span<const double> v = Take(2);
    // The quotient must also fit a float, not just a double.
    if (v[1] == 0 || !std::isfinite(static_cast<float>(v[0] / v[1]))) RaiseInvalid();
    Push(v[0] / v[1]);
  }

  void CallSubroutine(int index) {
    // The call after a hint replacement would only set hints, and subset fonts may lack it.
    if (std::exchange(replacing_hints_, false)) return;
    const PsObject* entry = PrivateElement("Subrs", index);
    // A string in Subrs wins; otherwise the subroutine is looked up through the map in the glyph
    // data.
    Interpret(entry && entry->IsString() ? entry->AsString() : MappedSubroutine(index));
  }

  ByteView MappedSubroutine(int index) const {
    if (index < 0 || index >= PrivateInt("SubrCount", 0)) RaiseInvalid();
    const int size = PrivateInt("SDBytes", 0);
    // An entry holds a start, and the entry after it holds the end, so the map needs one more
    // entry than there are subroutines. With offset 100, size 3 and index 2, the fields are at 106
    // and 109.
    const int64_t entry = PrivateInt("SubrMapOffset", 0) + int64_t{index} * size;
    return PSFONT_DataRange(font_.glyph_data, PSFONT_ReadIndexField(font_.glyph_data, entry, size),
                            PSFONT_ReadIndexField(font_.glyph_data, entry + size, size));
  }

  void CallOtherSubr() {
    const int index = TakeInt();
    // A negative count becomes a huge unsigned value, which the next check refuses.
    const size_t count = TakeInt();
    if (count > depth_) RaiseInvalid();
    // Results left over from an earlier call would otherwise be popped in place of what a
    // PostScript procedure leaves on the operand stack.
    results_.clear();
    if (index < 0 || index > static_cast<int>(OtherSubr::kReplaceHints))
      return RunOtherSubr(index, count);
    Take(count);
    switch (static_cast<OtherSubr>(index)) {
      case OtherSubr::kStartFlex:
        // EndFlex draws without opening a subpath, so it is opened here, before the flex moves
        // shift the point.
        OpenSubpath();
        in_flex_ = true;
        flex_.clear();
        break;
      case OtherSubr::kFlexPoint:
        if (flex_.size() == kFlexPoints) RaiseInvalid();
        flex_.push_back(point_);
        break;
      case OtherSubr::kEndFlex:
        EndFlex();
        break;
      case OtherSubr::kReplaceHints:
        // The `pop` that follows gets 3, and the next `callsubr` takes a number off the stack but
        // is skipped.
        results_ = {static_cast<double>(index)};
        replacing_hints_ = true;
        break;
    }
  }

  // The first point is only a reference for hinting.
  void EndFlex() {
    if (!std::exchange(in_flex_, false) || flex_.size() != kFlexPoints) RaiseInvalid();
    outline_->CurveTo(flex_[1], flex_[2], flex_[3]);
    outline_->CurveTo(flex_[4], flex_[5], flex_[6]);
    // The offset comes off because `setcurrentpoint` adds it again. Results are popped from the
    // back, so x comes first: with offset {100, 0} and end {350, 20}, the pops give 250 and 20,
    // and the point returns to {350, 20}.
    const GxPoint end = flex_.back() - accent_offset_;
    results_ = {end.y, end.x};
  }

  void RunOtherSubr(int index, size_t count) {
    const PsObject* entry = PrivateElement("OtherSubrs", index);
    if (!entry) return;
    const PsObject procedure = *entry;
    const NestingGuard nesting(PSFONT(ctx_).glyph_depth, PsFonts::kMaxGlyphDepth, PSE::limitcheck);
    // Taken from the top, so the order is reversed: arguments 1 2 3 reach the operand stack with 1
    // on top. Whole values go over as integers, others as reals.
    for (; count > 0; --count) {
      const double value = Take(1)[0];
      const auto whole = SaturateCast<int32_t>(value);
      ctx_.operands.Push(whole == value ? PsObject::Integer(whole) : PsObject::Real(value));
    }
    PSFONT_ExecuteInFont(ctx_, font_.font, procedure, 0);
  }

  double PopResult() {
    if (results_.empty()) return ctx_.operands.PopNumber();
    const double value = results_.back();
    results_.pop_back();
    return value;
  }

  void DrawAccented() {
    const std::span<const double> v = TakeLast(5);
    // A part that is itself an accented character is invalid, which also rules out endless
    // recursion.
    if (std::exchange(in_accented_, true)) RaiseInvalid();
    // The accent's own side bearing is added when it sets its metrics, so v[0] is taken off here.
    // With side bearing 50, v[1] 200 and v[0] 30, the offset is 220, and an accent with side
    // bearing 30 starts at 250.
    const GxPoint offset = {side_bearing_.x + v[1] - v[0], v[2]};
    const ByteView base = StandardGlyph(SaturateCast<int>(v[3]));
    const ByteView accent = StandardGlyph(SaturateCast<int>(v[4]));
    DrawPart(base, {});
    DrawPart(accent, offset);
    ended_ = true;
  }

  void DrawPart(ByteView charstring, GxPoint offset) {
    accent_offset_ = offset;
    // The base normally ends with `endchar`, and without this reset the accent would not be drawn.
    ended_ = subpath_open_ = false;
    Interpret(charstring);
  }

  ByteView StandardGlyph(int code) const {
    const GlyphNames& names = BuiltInEncoding::Get(EncodingNumber::kStandard).glyph_names;
    if (code < 0 || code >= kEncodingSize || names[code].empty() || !font_.char_strings)
      RaiseInvalid();
    const PsObject* glyph = font_.char_strings->Find(names[code]);
    if (!glyph) glyph = font_.char_strings->Find(PSFONT(ctx_).keys.notdef);
    if (!glyph || !glyph->IsString()) RaiseInvalid();
    return glyph->AsString();
  }

  PsiContext& ctx_;
  const CharStringFont& font_;
  // Must stay declared after font_, which PrivateInt reads while this member is initialised.
  int len_iv_ = kDefaultLenIV;

  std::array<double, kMaxArguments> arguments_{};
  size_t depth_ = 0;
  std::vector<double> results_;  // of the other subroutines that are handled here, for `pop`
  int call_depth_ = 0;
  int command_count_ = 0;
  bool ended_ = false;
  bool replacing_hints_ = false;

  Ref<Pth> outline_ = Pth::New();
  GxPoint advance_ = {kDefaultAdvance, 0};
  GxPoint side_bearing_;
  GxPoint point_;
  bool subpath_open_ = false;
  bool in_flex_ = false;
  std::vector<GxPoint> flex_;
  bool in_accented_ = false;
  GxPoint accent_offset_;
};

}  // namespace

PsGlyph PSFONT_RunCharString(PsiContext& ctx, const CharStringFont& font, ByteView charstring) {
  return CharStringRun(ctx, font).Run(charstring);
}

uint32_t PSFONT_ReadIndexField(ByteView data, int64_t offset, int size) {
  if (offset < 0 || size < 0 || size > static_cast<int>(sizeof(uint32_t)) ||
      std::cmp_greater(offset + size, data.size()))
    RaiseInvalid();
  return CodeValue(AsText(data.subspan(offset, size)));
}

ByteView PSFONT_DataRange(ByteView data, uint32_t start, uint32_t end) {
  // Checking the order first keeps the subtraction from wrapping. Equal bounds give an empty
  // range.
  if (start > end || end > data.size()) RaiseInvalid();
  return data.subspan(start, end - start);
}

}  // namespace veltrip
