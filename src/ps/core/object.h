// PsObject: every PostScript value, as a 16-byte plain value that is copied freely.
// Composite objects point into virtual memory (ps/core/vm.h) and own nothing.
// The As... accessors check the type and raise typecheck, so they serve as operand checks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace veltrip {

class FFs;
class Generic;
class PsDict;
struct PsName;
struct PsNativeCell;
struct PsOperator;

// The longest array or string.
inline constexpr size_t kPsMaxLength = 65535;
// The longest name that a program can write.
inline constexpr size_t kPsMaxNameLength = 128;

enum class PsType : uint8_t {
  kNull,
  kInteger,
  kReal,
  kBoolean,
  kMark,
  kSave,
  kOperator,
  kName,
  kFile,
  kGState,
  kString,
  kArray,
  kDict,
  // The rest occur only on the execution stack, where no program can make or fetch them.
  kRunningProcedure,  // the elements of a procedure that are still to run
  kContinuation,      // resumes a loop whose state lies beneath it
  kNativeState,       // a native object among that state
  kNativeCall,        // where a run started by native code returns
};

// In rising strictness.
enum class PsAccess : uint8_t { kUnlimited, kReadOnly, kExecuteOnly, kNone };

// Identifies a save level. Deeper levels have higher numbers; 0 lasts as long as the interpreter.
using PsLevel = uint16_t;

class PsObject {
 public:
  // The null object.
  constexpr PsObject() = default;
  constexpr PsObject(const PsObject&) = default;
  // Word by word: one wide load of what two narrow stores have just written would stall.
  constexpr PsObject& operator=(const PsObject& other) {
    header_ = other.header_;
    value_ = other.value_;
    return *this;
  }

  // Strings, arrays, dictionaries, files and graphics states are made by PsVm.
  static PsObject Integer(int32_t value);
  static PsObject Real(double value);
  static PsObject Boolean(bool value) { return {PsType::kBoolean, uint64_t{value}}; }
  static PsObject Mark() { return {PsType::kMark, 0}; }
  static PsObject Operator(const PsOperator& op);
  static PsObject Name(const PsName& name);

  PsType Type() const { return static_cast<PsType>(header_ & kTypeMask); }
  bool IsNull() const { return Type() == PsType::kNull; }
  bool IsInteger() const { return Type() == PsType::kInteger; }
  bool IsReal() const { return Type() == PsType::kReal; }
  bool IsNumber() const { return IsInteger() || IsReal(); }
  bool IsBoolean() const { return Type() == PsType::kBoolean; }
  bool IsMark() const { return Type() == PsType::kMark; }
  bool IsOperator() const { return Type() == PsType::kOperator; }
  bool IsName() const { return Type() == PsType::kName; }
  bool IsString() const { return Type() == PsType::kString; }
  bool IsText() const { return IsName() || IsString(); }
  bool IsArray() const { return Type() == PsType::kArray; }  // packed ones too
  bool IsProcedure() const { return IsArray() && IsExecutable(); }
  bool IsDict() const { return Type() == PsType::kDict; }
  bool IsFile() const { return Type() == PsType::kFile; }
  bool IsGState() const { return Type() == PsType::kGState; }
  // Whether this is the name with that text.
  bool IsName(std::string_view text) const;

  int32_t AsInt() const;
  float AsNumber() const;  // an integer or a real
  bool AsBool() const;
  const PsName& AsName() const;
  const PsOperator& AsOperator() const;
  std::string_view AsText() const;  // a name or a string; a name's text is zero-terminated
  std::span<uint8_t> AsString() const;
  std::span<const PsObject> AsArray() const;  // store with PsVm::Put
  const PsObject& AsProcedure() const;
  PsDict& AsDict() const;
  // Null for a file without a stream. Raises ioerror for one that is waiting for a procedure.
  FFs* AsFile() const;
  Generic* AsGState() const;

  // Element `index` of an array; rangecheck outside it.
  const PsObject& At(int64_t index) const;
  // The first `out.size()` elements of an array of numbers; rangecheck when there are fewer.
  void GetNumbers(std::span<float> out) const;
  // The part of an array or string that shares its body; rangecheck outside it.
  PsObject GetInterval(int64_t start, int64_t count) const;
  // Of an array or string; 0 for anything else.
  size_t Length() const { return (header_ >> kLengthShift) & kFieldMask; }

  bool IsExecutable() const { return (header_ & kExecutable) != 0; }
  bool IsPacked() const { return (header_ & kPacked) != 0; }
  PsAccess Access() const { return static_cast<PsAccess>((header_ & kAccess) >> kAccessShift); }
  // False only for a string, array or dictionary in local VM.
  bool IsGlobal() const { return (header_ & kLocal) == 0; }
  // The save level whose `restore` frees the body; 0 for simple and global objects.
  PsLevel Level() const { return static_cast<PsLevel>(header_ >> kLevelShift); }

  // Copies with one attribute changed.
  [[nodiscard]] PsObject Executable() const { return With(kExecutable, kExecutable); }
  [[nodiscard]] PsObject Literal() const { return With(kExecutable, 0); }
  [[nodiscard]] PsObject Packed() const;  // and read-only
  [[nodiscard]] PsObject WithAccess(PsAccess access) const;

  // The same value or body, with the same attributes.
  bool IsSameObject(const PsObject& other) const;
  // Equality as `eq` sees it.
  bool Equals(const PsObject& other) const;
  // "integertype", "packedarraytype" and so on.
  std::string_view TypeName() const;

 private:
  friend class Exec;
  friend class PsDict;
  friend class PsVm;

  // The header holds, from its low end: type (8 bits), attributes (8), length (16), level (16)
  // and, in an array element or dictionary value, the level of the last store to that slot (16).
  static constexpr uint64_t kTypeMask = 0xFF;
  static constexpr uint64_t kExecutable = 1 << 8;
  static constexpr uint64_t kPacked = 1 << 9;
  static constexpr uint64_t kLocal = 1 << 10;
  static constexpr uint64_t kCloseWhenDone = 1 << 11;  // a file on the execution stack
  static constexpr int kAccessShift = 12;
  static constexpr uint64_t kAccess = 3 << kAccessShift;
  static constexpr int kLengthShift = 16;
  static constexpr int kLevelShift = 32;
  static constexpr int kStoreLevelShift = 48;
  static constexpr uint64_t kFieldMask = 0xFFFF;

  PsObject(PsType type, uint64_t value) : header_(static_cast<uint64_t>(type)), value_(value) {}
  static PsObject Pointing(PsType type, const void* body) {
    return {type, reinterpret_cast<uintptr_t>(body)};
  }
  template <typename T>
  T* Body() const {
    return reinterpret_cast<T*>(value_);  // NOLINT(performance-no-int-to-ptr)
  }

  PsObject With(uint64_t mask, uint64_t bits) const {
    PsObject copy = *this;
    copy.header_ = (header_ & ~mask) | bits;
    return copy;
  }
  PsObject WithField(int shift, uint64_t field) const {
    return With(kFieldMask << shift, field << shift);
  }
  PsObject WithType(PsType type) const { return With(kTypeMask, static_cast<uint64_t>(type)); }
  PsObject WithLength(size_t length) const { return WithField(kLengthShift, length); }
  PsObject WithLevel(PsLevel level) const { return WithField(kLevelShift, level); }
  PsObject StoredAt(PsLevel level) const { return WithField(kStoreLevelShift, level); }
  PsLevel StoreLevel() const { return static_cast<PsLevel>(header_ >> kStoreLevelShift); }

  // The type and the executable attribute.
  uint64_t Kind() const { return header_ & (kTypeMask | kExecutable); }
  bool Is(PsType type, bool executable) const {
    return (header_ & (kTypeMask | kExecutable)) ==
           (static_cast<uint64_t>(type) | (executable ? kExecutable : 0));
  }
  void Require(PsType type) const {
    if (Type() != type) RaiseTypeCheck();
  }
  [[noreturn]] static void RaiseTypeCheck();

  uint64_t header_ = 0;
  uint64_t value_ = 0;
};

// An interned name: equal texts have one record, which lasts as long as the interpreter.
struct PsName {
  std::string_view text;
  uint32_t hash = 0;
  // What the dictionary stack last found for this name, and where; see PsDictStack.
  mutable uint64_t lookup_stamp = 0;
  mutable const PsObject* lookup_value = nullptr;
  mutable const PsDict* lookup_dict = nullptr;
};

inline PsObject PsObject::Integer(int32_t value) {
  return {PsType::kInteger, static_cast<uint32_t>(value)};
}

inline PsObject PsObject::Real(double value) {
  return {PsType::kReal, std::bit_cast<uint32_t>(static_cast<float>(value))};
}

inline PsObject PsObject::Operator(const PsOperator& op) {
  return Pointing(PsType::kOperator, &op).Executable();
}

inline PsObject PsObject::Name(const PsName& name) { return Pointing(PsType::kName, &name); }

inline bool PsObject::IsName(std::string_view text) const {
  return IsName() && AsName().text == text;
}

inline int32_t PsObject::AsInt() const {
  Require(PsType::kInteger);
  return static_cast<int32_t>(value_);
}

inline float PsObject::AsNumber() const {
  if (IsReal()) return std::bit_cast<float>(static_cast<uint32_t>(value_));
  return static_cast<float>(AsInt());
}

inline bool PsObject::AsBool() const {
  Require(PsType::kBoolean);
  return value_ != 0;
}

inline const PsName& PsObject::AsName() const {
  Require(PsType::kName);
  return *Body<const PsName>();
}

inline const PsOperator& PsObject::AsOperator() const {
  Require(PsType::kOperator);
  return *Body<const PsOperator>();
}

inline std::string_view PsObject::AsText() const {
  return IsString() ? std::string_view(Body<const char>(), Length()) : AsName().text;
}

inline std::span<uint8_t> PsObject::AsString() const {
  Require(PsType::kString);
  return {Body<uint8_t>(), Length()};
}

inline std::span<const PsObject> PsObject::AsArray() const {
  Require(PsType::kArray);
  return {Body<const PsObject>(), Length()};
}

inline const PsObject& PsObject::AsProcedure() const {
  if (!IsProcedure()) RaiseTypeCheck();
  return *this;
}

inline PsDict& PsObject::AsDict() const {
  Require(PsType::kDict);
  return *Body<PsDict>();
}

inline PsObject PsObject::Packed() const {
  return With(kPacked, kPacked).WithAccess(PsAccess::kReadOnly);
}

inline PsObject PsObject::WithAccess(PsAccess access) const {
  return With(kAccess, static_cast<uint64_t>(access) << kAccessShift);
}

inline bool PsObject::IsSameObject(const PsObject& other) const {
  return value_ == other.value_ && StoredAt(0).header_ == other.StoredAt(0).header_;
}

}  // namespace veltrip
