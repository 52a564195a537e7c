/*
 * Converts PostScript objects to and from binary object sequences. To read one, SizeOf tells from
 * the first bytes how long the header is, Parse takes exactly that many bytes, and
 * PSI_DecodeBinObjSeq takes the result with the body. Decoding starts at offset 0 of the body and
 * follows the offsets in its elements recursively. Encoding first collects all elements and all
 * text in two buffers, and writes bytes only when the size of both is known. Offsets count from
 * the start of the body, not of the header.
 */
#include "ps/core/binary_sequence.h"

#include "ps/core/context.h"
#include "ps/core/number_syntax.h"

namespace veltrip {
namespace {

// Each object is an element: type, tag, a two-byte length and a four-byte value.
constexpr size_t kElementSize = 8;
constexpr size_t kLengthAt = 2;
constexpr size_t kValueAt = 4;
// Shares the first byte with the type: 0x09 is a literal array, 0x89 an executable one.
constexpr uint8_t kExecutableBit = 0x80;

enum class ElementType : uint8_t {
  kNull = 0,
  kInteger = 1,
  kReal = 2,
  kName = 3,
  kBoolean = 4,
  kString = 5,
  kImmediateName = 6,
  kArray = 9,
  kMark = 10,
  kDict = 15,
};

// Arrays can hold themselves, or each other many times over.
constexpr int kMaxDepth = 100;
constexpr size_t kMaxObjects = size_t{1} << 20;
constexpr size_t kMaxEncodedTextSize = size_t{64} << 20;

constexpr size_t kMaxBodyOfNormalHeader = 32750;

// Tokens 128 and 130 put the high byte first, 129 and 131 the low byte.
bool IsLowByteFirst(int token) { return token % 2 != 0; }

PsNumberFormat FormatOf(uint8_t form, bool low_byte_first) {
  return PsNumberFormat(form | (low_byte_first ? PsNumberFormat::kLowByteFirst : 0));
}

class SequenceDecoder {
 public:
  SequenceDecoder(PsiContext& ctx, std::span<const uint8_t> body, bool low_byte_first)
      : ctx_(ctx), body_(body), order_(FormatOf(PsNumberFormat::kInteger32, low_byte_first)) {}

  // Decodes `count` elements at `offset` with all that they hold. Bytes raises rangecheck before
  // the vector is allocated, so a count larger than the body can supply reserves nothing.
  std::vector<PsObject> Elements(size_t offset, size_t count, int depth) {
    const std::span<const uint8_t> bytes = Bytes(offset, count * kElementSize);
    // The total runs over all calls, so a list that two elements point to counts twice. The depth
    // limit stops a list that contains itself.
    decoded_ += count;
    if (depth > kMaxDepth || decoded_ > kMaxObjects) ERR_Raise(PSE::limitcheck);
    std::vector<PsObject> objects(count);
    for (size_t i = 0; i < count; ++i) {
      const std::span<const uint8_t> element = bytes.subspan(i * kElementSize, kElementSize);
      const PsObject object = Decode(element, depth);
      // A clear bit leaves the object as it is, so the value of an immediate name keeps its own
      // attribute.
      objects[i] = element[0] & kExecutableBit ? object.Executable() : object;
    }
    return objects;
  }

 private:
  PsObject Decode(std::span<const uint8_t> element, int depth) {
    const uint32_t length = order_.ReadUnsigned(element.subspan(kLengthAt, 2));
    const uint32_t value = order_.ReadUnsigned(element.subspan(kValueAt));
    switch (static_cast<ElementType>(element[0] & ~kExecutableBit)) {
      case ElementType::kNull:
        return {};
      case ElementType::kInteger:
        return PsObject::Integer(static_cast<int32_t>(value));
      case ElementType::kReal:
        return Real(length, value);
      case ElementType::kName:
        return Name(length, value);
      case ElementType::kBoolean:
        return PsObject::Boolean(value != 0);
      case ElementType::kString:
        return ctx_.vm.NewString(Bytes(value, length));
      case ElementType::kImmediateName:
        // Looked up now, on the dictionary stack as it stands during decoding, not when the
        // procedure runs.
        return ValueOf(Name(length, value));
      case ElementType::kArray:
        return ctx_.vm.NewArray(Elements(value, length, depth + 1));
      case ElementType::kMark:
        return PsObject::Mark();
      case ElementType::kDict:
        // The length counts keys and values together. An odd one is rounded up, since Dict reads
        // in pairs: 3 reads four elements and makes two entries.
        return Dict(Elements(value, length + length % 2, depth + 1));
    }
    ERR_Raise(PSE::syntaxerror);
  }

  std::span<const uint8_t> Bytes(size_t offset, size_t size) const {
    // Comes before the bounds test, so an empty string or array may carry any offset.
    if (size == 0) return {};
    if (offset + size > body_.size()) ERR_Raise(PSE::rangecheck);
    return body_.subspan(offset, size);
  }

  // `form` is the element's length field, where 0 means IEEE. The bits were already put in order
  // when the value was read, so the format needs no byte order.
  static PsObject Real(uint32_t form, uint32_t bits) {
    if (form > PsNumberFormat::kNativeReal) return PsObject::Real(0);
    const PsNumberFormat format(form == 0 ? PsNumberFormat::kIeeeReal : form);
    return PsObject::Real(format.FromBits(bits).AsNumber());
  }

  PsObject Name(uint32_t length, uint32_t value) const {
    // The 16-bit length is read as signed: 0xFFFF is -1, which makes `value` an index into the
    // system names instead of an offset.
    const bool is_system_name = static_cast<int16_t>(length) < 0;
    const std::string_view text =
        is_system_name ? PSCAN_SystemName(value) : AsText(Bytes(value, length));
    // Also catches a system name index that has no entry.
    if (text.empty()) ERR_Raise(PSE::syntaxerror);
    if (text.size() > kPsMaxNameLength) ERR_Raise(PSE::rangecheck);
    return ctx_.vm.Name(text);
  }

  PsObject ValueOf(const PsObject& name) const {
    const PsObject* value = ctx_.dicts.Load(name);
    if (!value) ERR_Raise(PSE::undefined);
    return *value;
  }

  PsObject Dict(std::span<const PsObject> pairs) const {
    const PsObject dict = ctx_.vm.NewDict(pairs.size() / 2);
    for (size_t i = 0; i < pairs.size(); i += 2) dict.AsDict().Put(pairs[i], pairs[i + 1]);
    return dict;
  }

  PsiContext& ctx_;
  std::span<const uint8_t> body_;
  PsNumberFormat order_;
  size_t decoded_ = 0;
};

// Builds one sequence. Encode moves the output away and leaves the elements and text behind, so
// each sequence needs a new encoder.
class SequenceEncoder {
 public:
  explicit SequenceEncoder(int format) : token_(kPsFirstSequenceToken + format - 1) {}

  std::vector<uint8_t> Encode(const PsObject& object, uint8_t tag) {
    AddElements({&object, 1}, 0);
    // For the array [1 (ab)] there are three elements, the array itself and its two members, so 24
    // bytes. The text adds 2, and a normal header of 4 makes a total of 30.
    const size_t object_area_size = elements_.size() * kElementSize;
    WriteHeader(object_area_size + texts_.size());
    for (const Element& element : elements_) {
      out_.push_back(static_cast<uint8_t>(element.type) |
                     (element.executable ? kExecutableBit : 0));
      // The first element gets the tag, the rest get 0.
      out_.push_back(std::exchange(tag, 0));
      WriteNumber(element.length, 2);
      const bool is_text =
          element.type == ElementType::kName || element.type == ElementType::kString;
      // Text offsets were relative to `texts_`, which follows the elements; in the example above,
      // (ab) moves from 0 to 24. Array and dictionary offsets already count from the body's start.
      WriteNumber(element.value + (is_text ? object_area_size : 0), 4);
    }
    out_.insert(out_.end(), texts_.begin(), texts_.end());
    return std::move(out_);
  }

 private:
  // `value` holds the bits of a simple object, a place in `texts_` for a name or string, or the
  // body offset of the first member of an array or dictionary.
  struct Element {
    ElementType type = ElementType::kNull;
    size_t length = 0;
    size_t value = 0;
    bool executable = false;
  };

  // Answers the offset of the first of them.
  size_t AddElements(std::span<const PsObject> objects, int depth) {
    const size_t first = elements_.size();
    if (depth > kMaxDepth || objects.size() > kPsMaxLength || first > kMaxObjects) {
      ERR_Raise(PSE::limitcheck);
    }
    // Reserves the whole list before descending, so its elements stay adjacent and nested lists
    // land behind it.
    elements_.resize(first + objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
      Element element = ElementOf(objects[i], depth);
      element.executable = objects[i].IsExecutable();
      // Indexed afresh, because ElementOf may have grown the vector and moved its storage.
      elements_[first + i] = element;
    }
    return first * kElementSize;
  }

  Element ElementOf(const PsObject& object, int depth) {
    switch (object.Type()) {
      case PsType::kNull:
        return {ElementType::kNull};
      case PsType::kMark:
        return {ElementType::kMark};
      case PsType::kInteger:
        // -1 is kept as 0xFFFFFFFF, which the decoder's cast turns back into -1.
        return {ElementType::kInteger, 0, static_cast<uint32_t>(object.AsInt())};
      case PsType::kReal:
        return {ElementType::kReal, 0, std::bit_cast<uint32_t>(object.AsNumber())};
      case PsType::kBoolean:
        return {ElementType::kBoolean, 0, object.AsBool()};
      case PsType::kName:
        return TextElement(ElementType::kName, object.AsText());
      case PsType::kString:
        return TextElement(ElementType::kString, object.AsText());
      case PsType::kArray:
        return {ElementType::kArray, object.Length(), AddElements(object.AsArray(), depth + 1)};
      case PsType::kDict:
        return DictElement(object.AsDict(), depth);
      default:
        ERR_Raise(PSE::typecheck);
    }
  }

  Element TextElement(ElementType type, std::string_view text) {
    if (texts_.size() > kMaxEncodedTextSize) ERR_Raise(PSE::limitcheck);
    texts_ += text;
    return {type, text.size(), texts_.size() - text.size()};
  }

  // Flattens the entries to key, value, key, value; three entries give a length of 6.
  Element DictElement(const PsDict& dict, int depth) {
    std::vector<PsObject> pairs;
    for (const PsDictEntry& entry : dict.Entries())
      pairs.insert(pairs.end(), {entry.key, entry.value});
    return {ElementType::kDict, pairs.size(), AddElements(pairs, depth + 1)};
  }

  // The total includes the header itself. In the short form the second byte is the count of
  // top-level objects, here 1; a 0 there marks the extended form, with the count in two bytes and
  // the total in four.
  void WriteHeader(size_t body_size) {
    out_.push_back(token_);
    if (body_size <= kMaxBodyOfNormalHeader) {
      out_.push_back(1);
      WriteNumber(body_size + PsSequenceHeader::kNormalSize, 2);
    } else {
      out_.push_back(0);
      WriteNumber(1, 2);
      WriteNumber(body_size + PsSequenceHeader::kExtendedSize, 4);
    }
  }

  // 0x1234 in two bytes is 34 12 for an odd token and 12 34 for an even one.
  void WriteNumber(size_t value, int size) {
    for (int i = 0; i < size; ++i) {
      out_.push_back(
          static_cast<uint8_t>(value >> 8 * (IsLowByteFirst(token_) ? i : size - 1 - i)));
    }
  }

  uint8_t token_;
  std::vector<Element> elements_;
  std::string texts_;
  std::vector<uint8_t> out_;
};

}  // namespace

size_t PsSequenceHeader::SizeOf(std::span<const uint8_t> start) {
  return start[1] != 0 ? kNormalSize : kExtendedSize;
}

// The span's length selects the form, so it must be exactly what SizeOf answered. Bytes 80 01 00
// 1E give high byte first, one object and a total of 30, hence a body of 26.
PsSequenceHeader PsSequenceHeader::Parse(std::span<const uint8_t> bytes) {
  const bool low_byte_first = IsLowByteFirst(bytes[0]);
  const PsNumberFormat order = FormatOf(PsNumberFormat::kInteger32, low_byte_first);
  const bool is_normal = bytes.size() == kNormalSize;
  const size_t count = is_normal ? bytes[1] : order.ReadUnsigned(bytes.subspan(2, 2));
  const size_t total = order.ReadUnsigned(bytes.last(is_normal ? 2 : 4));
  if (total < bytes.size()) ERR_Raise(PSE::syntaxerror);
  return {low_byte_first, count, total - bytes.size()};
}

PsObject PSI_DecodeBinObjSeq(PsiContext& ctx, const PsSequenceHeader& header,
                             std::span<const uint8_t> body) {
  SequenceDecoder decoder(ctx, body, header.low_byte_first);
  return ctx.vm.NewArray(decoder.Elements(0, header.top_level_count, 0)).Executable();
}

std::vector<uint8_t> PSI_EncodeBinObjSeq(const PsObject& object, uint8_t tag, int format) {
  return SequenceEncoder(format).Encode(object, tag);
}

}  // namespace veltrip
