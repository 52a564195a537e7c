/*
 * Turns program text into objects, one token at a time. The first byte is looked at but not
 * consumed, and it selects the reader: procedure, string, name, number or binary token. Text comes
 * from PsScanner as short-lived views, so it is made into VM objects at once. Errors are raised,
 * not returned; the scanner works on the caller's cursor, so what was consumed before an error
 * stays consumed.
 */
#include "ps/core/token_reader.h"

#include <array>
#include <vector>

#include "ps/core/binary_sequence.h"
#include "ps/core/context.h"
#include "ps/core/number_syntax.h"
#include "ps/core/scanner.h"

namespace veltrip {
namespace {

// Of all the procedures that are open at once.
constexpr size_t kMaxPendingObjects = size_t{1} << 20;
// Tested against the size that the header claims, before any of the body is read.
constexpr size_t kMaxSequenceSize = size_t{64} << 20;

// The values are the token bytes themselves and count up from 132, so kBoolean is 141 and
// kExecutableSystemName 146. The order must not change. Bytes up to kLastBinaryToken without a
// reader of their own end in syntaxerror.
enum BinaryToken : uint8_t {
  kInteger32High = 132,
  kInteger32Low,
  kInteger16High,
  kInteger16Low,
  kInteger8,
  kFixedPoint,
  kRealHigh,
  kRealLow,
  kRealNative,
  kBoolean,
  kShortString,
  kStringHigh,
  kStringLow,
  kLiteralSystemName,
  kExecutableSystemName,
  kLastBinaryToken = 159,
};

class TokenReader {
 public:
  TokenReader(PsiContext& ctx, PsScanner& scanner) : ctx_(ctx), vm_(ctx.vm), scanner_(scanner) {}

  std::optional<PsToken> Read() {
    const int first = SkipToToken();
    if (first == kEndOfData) return std::nullopt;
    if (first == '{') return PsToken{ReadProcedure()};
    return ReadSimpleToken(first);
  }

 private:
  int SkipToToken() {
    int first = scanner_.SkipSpace();
    for (; first == '%'; first = scanner_.SkipSpace()) {
      scanner_.Get();
      const std::string_view comment = scanner_.ReadComment();
      // A comment in a string or other memory is skipped without telling the services.
      if (!scanner_.ReadsFile()) continue;
      ctx_.ForEachService([&](PsService& service) { service.OnComment(comment); });
    }
    return first;
  }

  // Nested procedures are kept on a list rather than on the native stack.
  PsObject ReadProcedure() {
    // Holds the elements of all open procedures in one row. For "{1 {2} 3}" the first brace pushes
    // marker 0 and start becomes 1; the inner one pushes marker 1 and start becomes 3. Closing the
    // inner one replaces its marker with the finished procedure and start returns to 1. The last
    // brace finds marker 0, which says that nothing encloses it. If the data end first, the end
    // reaches ReadNumberOrName as an empty word and raises syntaxerror.
    std::vector<PsObject> pending;
    pending.reserve(64);
    // Each open procedure starts with the position at which the enclosing one starts.
    size_t start = 0;
    for (int first = '{';; first = SkipToToken()) {
      if (pending.size() > kMaxPendingObjects) ERR_Raise(PSE::limitcheck);
      if (scanner_.Take('{')) {
        pending.push_back(PsObject::Integer(static_cast<int32_t>(start)));
        start = pending.size();
      } else if (scanner_.Take('}')) {
        const PsObject procedure = MakeProcedure(std::span(pending).subspan(start));
        pending.resize(start);
        start = std::exchange(pending.back(), procedure).AsInt();
        if (start == 0) return procedure;
      } else {
        // Only the object is kept, so inside a procedure the value of a //name or a binary
        // sequence is an ordinary element.
        pending.push_back(ReadSimpleToken(first).object);
      }
    }
  }

  PsObject MakeProcedure(std::span<const PsObject> elements) {
    const PsObject procedure = vm_.NewArray(elements).Executable();
    return vm_.modes.packing ? procedure.Packed() : procedure;
  }

  PsToken ReadSimpleToken(int first) {
    switch (first) {
      case '/':
        scanner_.Get();
        return scanner_.Take('/') ? ReadImmediateName() : PsToken{ReadName()};
      case '(':
        scanner_.Get();
        return {vm_.NewString(scanner_.ReadString())};
      case '<':
        scanner_.Get();
        // The second byte decides between "<<", an ASCII85 string after "<~" and a hexadecimal
        // string.
        if (scanner_.Take('<')) return {vm_.Name("<<").Executable()};
        return {vm_.NewString(scanner_.Take('~') ? scanner_.ReadAscii85String()
                                                 : scanner_.ReadHexString())};
      case '>':
        scanner_.Get();
        if (!scanner_.Take('>')) ERR_Raise(PSE::syntaxerror);
        return {vm_.Name(">>").Executable()};
      case '[':
      case ']':
        return {vm_.Name(scanner_.Get() == '[' ? "[" : "]").Executable()};
      default:
        // With object format 0 these bytes are not tokens. They go on to ReadNumberOrName, where
        // they are delimiters, give an empty word and raise syntaxerror.
        const bool is_binary = first >= kPsFirstSequenceToken && first <= kLastBinaryToken;
        if (is_binary && vm_.modes.object_format != 0) return ReadBinaryToken(first);
        return {ReadNumberOrName()};
    }
  }

  PsObject ReadNumberOrName() {
    const std::string_view word = scanner_.ReadNumberOrWord();
    if (word.empty()) {
      scanner_.Get();  // a stray delimiter, which a job that catches the error must get past
      ERR_Raise(PSE::syntaxerror);
    }
    // Digits, signs and the point all sort at or below "9", so a word that starts with a letter
    // skips the number parser. What fails to parse, such as "1st", becomes a name.
    std::optional<PsObject> object = word[0] <= '9' ? PSCAN_ParseNumber(word) : std::nullopt;
    if (!object) {
      if (word.size() > kPsMaxNameLength) ERR_Raise(PSE::rangecheck);
      object = vm_.Name(word).Executable();
    }
    // Only one white-space character goes, so that data which a program reads from its own file
    // after this word start at the right byte.
    ctx_.job.word_ended_line = scanner_.SkipSpaceAfterWord();
    return *object;
  }

  PsObject ReadName() {
    const std::string_view word = scanner_.ReadWord();
    if (word.size() >= kPsMaxNameLength) ERR_Raise(PSE::syntaxerror);
    return vm_.Name(word);
  }

  PsToken ReadImmediateName() {
    // Looked up while reading, so a procedure holds the value that the name has now, not the one
    // it has when the procedure runs.
    const PsObject* value = ctx_.dicts.Load(ReadName());
    if (!value) ERR_Raise(PSE::undefined);
    return {*value, PsToken::Kind::kImmediate};
  }

  PsToken ReadBinaryToken(int token) {
    // The token byte is part of the header of a sequence or number array, so it is left for their
    // readers. For the other tokens it is consumed here.
    if (token < kInteger32High) return {ReadSequence(), PsToken::Kind::kSequence};
    if (token == kPsNumberArrayToken) return {ReadNumberArray()};
    return {ReadBinaryValue(scanner_.Get())};
  }

  PsObject ReadBinaryValue(int token) {
    constexpr uint8_t kLow = PsNumberFormat::kLowByteFirst;
    switch (token) {
      case kInteger32High:
        return ReadNumber(PsNumberFormat::kInteger32);
      case kInteger32Low:
        return ReadNumber(PsNumberFormat::kInteger32 | kLow);
      case kInteger16High:
        return ReadNumber(PsNumberFormat::kInteger16);
      case kInteger16Low:
        return ReadNumber(PsNumberFormat::kInteger16 | kLow);
      case kInteger8:
        // The byte is signed: 255 gives -1.
        return PsObject::Integer(static_cast<int8_t>(ReadByte()));
      case kFixedPoint:
        return ReadFixedPoint();
      case kRealHigh:
        return ReadNumber(PsNumberFormat::kIeeeReal);
      case kRealLow:
      case kRealNative:
        return ReadNumber(PsNumberFormat::kIeeeReal | kLow);
      case kBoolean:
        return ReadBoolean();
      case kShortString:
        return ReadBinaryString(ReadByte());
      case kStringHigh:
        // Lengths are unsigned while the integer token is signed: the cast turns -25536 back into
        // 40000.
        return ReadBinaryString(static_cast<uint16_t>(ReadBinaryValue(kInteger16High).AsInt()));
      case kStringLow:
        return ReadBinaryString(static_cast<uint16_t>(ReadBinaryValue(kInteger16Low).AsInt()));
      case kLiteralSystemName:
        return ReadSystemName();
      case kExecutableSystemName:
        return ReadSystemName().Executable();
      default:
        ERR_Raise(PSE::syntaxerror);
    }
  }

  void ReadBytes(std::span<uint8_t> bytes) {
    if (!scanner_.Read(bytes)) ERR_Raise(PSE::syntaxerror);
  }

  uint8_t ReadByte() {
    uint8_t byte = 0;
    ReadBytes({&byte, 1});
    return byte;
  }

  PsObject ReadNumber(uint8_t representation) {
    const PsNumberFormat format(representation);
    std::array<uint8_t, 4> bytes{};
    ReadBytes(std::span(bytes).first(format.Size()));
    return format.Read(bytes);
  }

  PsObject ReadFixedPoint() {
    const uint8_t representation = ReadByte();
    if (!PsNumberFormat(representation).IsFixedPoint()) ERR_Raise(PSE::syntaxerror);
    // Real even where the scaled value is whole, so the type does not depend on the value.
    return PsObject::Real(ReadNumber(representation).AsNumber());
  }

  PsObject ReadBoolean() {
    const uint8_t value = ReadByte();
    if (value > 1) ERR_Raise(PSE::syntaxerror);
    return PsObject::Boolean(value != 0);
  }

  PsObject ReadBinaryString(size_t length) {
    const PsObject string = vm_.NewString(length);
    // A string cut short raises ioerror, where the other binary tokens raise syntaxerror.
    if (!scanner_.Read(string.AsString())) ERR_Raise(PSE::ioerror);
    return string;
  }

  PsObject ReadSystemName() {
    const std::string_view text = PSCAN_SystemName(ReadByte());
    if (text.empty()) ERR_Raise(PSE::syntaxerror);
    return vm_.Name(text);
  }

  // Extends `bytes` to `size` from the input, in steps, so that a false size costs no memory.
  void ReadUpTo(std::vector<uint8_t>& bytes, size_t size) {
    while (bytes.size() < size) {
      const size_t have = bytes.size();
      bytes.resize(std::min(size, have + kPsMaxLength));
      ReadBytes(std::span(bytes).subspan(have));
    }
  }

  PsObject ReadNumberArray() {
    std::vector<uint8_t> bytes;
    ReadUpTo(bytes, kPsNumberArrayHeaderSize);
    // A header that gives no size asks for no more bytes, and the decoder below judges what is
    // there.
    ReadUpTo(bytes, PSCAN_NumArraySize(bytes).value_or(0));
    const auto numbers = PSCAN_DecodeNumArray(bytes);
    if (!numbers) ERR_Raise(PSE::syntaxerror);
    return vm_.NewArray(*numbers);
  }

  PsObject ReadSequence() {
    std::vector<uint8_t> bytes;
    ReadUpTo(bytes, PsSequenceHeader::kNormalSize);
    // The first bytes tell how long the header is; nothing more is read if it is of the normal
    // size.
    ReadUpTo(bytes, PsSequenceHeader::SizeOf(bytes));
    const PsSequenceHeader header = PsSequenceHeader::Parse(bytes);
    if (header.body_size > kMaxSequenceSize) ERR_Raise(PSE::limitcheck);
    bytes.clear();
    ReadUpTo(bytes, header.body_size);
    return PSI_DecodeBinObjSeq(ctx_, header, bytes);
  }

  PsiContext& ctx_;
  PsVm& vm_;
  PsScanner& scanner_;
};

}  // namespace

std::optional<PsToken> PSI_ReadToken(PsiContext& ctx, FFs& stream) {
  PsScanner scanner(stream);
  return TokenReader(ctx, scanner).Read();
}

std::optional<PsToken> PSI_ReadToken(PsiContext& ctx, std::span<const uint8_t>& text) {
  const uint8_t* next = text.data();
  const uint8_t* limit = next + text.size();
  // The scanner moves these two locals by reference. The guard writes them back on leaving, by
  // return or by error.
  ScopeExit advance([&] { text = {next, limit}; });
  PsScanner scanner(next, limit);
  return TokenReader(ctx, scanner).Read();
}

}  // namespace veltrip
