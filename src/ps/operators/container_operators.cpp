/*
 * Implements the operators that build, read, fill, copy, search and walk arrays, strings and
 * dictionaries. Operand 0 is the top of the stack, and results take the place of the operands.
 * Where a step can fail, the operands are as a rule removed only after it, so that an error still
 * finds them there. The loop of forall does not recurse: Forall leaves a frame on the execution
 * stack, and its continuation hands out one element per call until it pops the frame.
 */
#include <algorithm>
#include <cstring>

#include "ps/core/context.h"
#include "ps/operators/operators.h"

namespace veltrip {
namespace {

void Array(PsiContext& ctx) {
  ctx.operands[0] = ctx.vm.NewArray(static_cast<size_t>(ctx.operands[0].AsInt()));
}

void String(PsiContext& ctx) {
  ctx.operands[0] = ctx.vm.NewString(static_cast<size_t>(ctx.operands[0].AsInt()));
}

void EndArray(PsiContext& ctx) {
  const size_t count = ctx.operands.CountToMark();
  // The mark goes too: with 1 2 3 above it, four operands are replaced by one.
  ctx.operands.Replace(count + 1, ctx.vm.NewArray(ctx.operands.Top(count)));
}

void PackedArray(PsiContext& ctx) {
  const int32_t count = ctx.operands[0].AsInt();
  if (count < 0) ERR_Raise(PSE::rangecheck);
  // Adding in size_t keeps the largest integer from overflowing. The extra operand is the count
  // itself, which first(count) leaves out of the array.
  const std::span<PsObject> operands = ctx.operands.Top(count + size_t{1});
  ctx.operands.Replace(operands.size(), ctx.vm.NewArray(operands.first(count)).Packed());
}

void SetPacking(PsiContext& ctx) { ctx.vm.modes.packing = ctx.operands.PopBool(); }

void CurrentPacking(PsiContext& ctx) { ctx.operands.PushBool(ctx.vm.modes.packing); }

void ALoad(PsiContext& ctx) {
  const PsObject array = ctx.operands[0];
  // The array is popped and pushed again on top, so the stack grows by exactly its length.
  ctx.operands.RequireRoom(array.AsArray().size());
  ctx.operands.Pop();
  ctx.operands.PushAll(array.AsArray());
  ctx.operands.Push(array);
}

void AStore(PsiContext& ctx) {
  const PsObject array = ctx.operands[0];
  const size_t count = array.AsArray().size();
  if (count == 0) return;
  // The elements lie below the array: with a, b and an array of two, Top(3) spans all three and
  // first(2) drops the array.
  ctx.vm.PutInterval(array, 0, ctx.operands.Top(count + 1).first(count));
  ctx.operands.Replace(count + 1, array);
}

void Length(PsiContext& ctx) {
  PsObject& operand = ctx.operands[0];
  const size_t length = operand.IsDict()    ? operand.AsDict().Length()
                        : operand.IsArray() ? operand.Length()
                                            : operand.AsText().size();
  operand = PsObject::Integer(static_cast<int32_t>(length));
}

uint8_t& ByteAt(const PsObject& string, const PsObject& index) {
  const std::span<uint8_t> bytes = string.AsString();
  // The cast turns a negative index into a huge one, so a single test covers both ends.
  if (static_cast<size_t>(index.AsInt()) >= bytes.size()) ERR_Raise(PSE::rangecheck);
  return bytes[index.AsInt()];
}

PsObject ElementOf(const PsObject& container, const PsObject& key) {
  if (container.IsArray()) return container.At(key.AsInt());
  if (!container.IsDict()) return PsObject::Integer(ByteAt(container, key));
  const PsObject* value = container.AsDict().Find(key);
  if (!value) ERR_Raise(PSE::undefined);
  return *value;
}

void Get(PsiContext& ctx) { ctx.operands.Replace(2, ElementOf(ctx.operands[1], ctx.operands[0])); }

void Put(PsiContext& ctx) {
  const PsObject& container = ctx.operands[2];
  const PsObject& key = ctx.operands[1];
  const PsObject& value = ctx.operands[0];
  if (container.IsArray()) {
    ctx.vm.Put(container, key.AsInt(), value);
  } else if (container.IsDict()) {
    // The dictionary stores the value itself, not through the vm as an array does, so the check
    // has to come first.
    ctx.vm.CheckStore(container, value);
    container.AsDict().Put(key, value);
  } else {
    // Nothing is written until the index, the type of the value and the access have all been
    // tested.
    uint8_t& byte = ByteAt(container, key);
    const int32_t code = value.AsInt();
    if (container.Access() != PsAccess::kUnlimited) ERR_Raise(PSE::invalidaccess);
    byte = static_cast<uint8_t>(code);
  }
  // Comes last because container, key and value refer to slots of the stack.
  ctx.operands.Pop(3);
}

void GetInterval(PsiContext& ctx) {
  const PsObject& container = ctx.operands[2];
  ctx.operands.Replace(3, container.GetInterval(ctx.operands[1].AsInt(), ctx.operands[0].AsInt()));
}

// Answers the part of `target` that was stored into.
PsObject StoreInterval(PsVm& vm, const PsObject& target, int32_t index, const PsObject& source) {
  if (target.Type() != source.Type()) ERR_Raise(PSE::typecheck);
  // Taking the interval settles the range before anything is stored, and the part shares its
  // elements with the target, so writing to it fills the target.
  const PsObject part = target.GetInterval(index, static_cast<int64_t>(source.Length()));
  if (part.IsArray()) {
    vm.PutInterval(part, 0, source.AsArray());
  } else {
    // Source and target may overlap within one string, which memcpy would not allow.
    std::memmove(part.AsString().data(), source.AsString().data(), source.Length());
  }
  return part;
}

void PutInterval(PsiContext& ctx) {
  const PsObject& target = ctx.operands[2];
  StoreInterval(ctx.vm, target, ctx.operands[1].AsInt(), ctx.operands[0]);
  ctx.operands.Pop(3);
}

void CopyOperands(OStack& operands) {
  const auto count = static_cast<size_t>(operands[0].AsInt());
  // Size still includes the count operand, hence the equal case fails; a negative count becomes
  // huge and fails too. With 3 on top of a stack of 4, room for 2 is needed, as one is popped and
  // three are pushed.
  if (count >= operands.Size()) ERR_Raise(PSE::rangecheck);
  if (count > 0) operands.RequireRoom(count - 1);
  operands.Pop();
  operands.PushAll(operands.Top(count));
}

void Copy(PsiContext& ctx) {
  PsObject target = ctx.operands[0];
  if (target.IsInteger()) return CopyOperands(ctx.operands);
  if (target.IsDict()) {
    target.AsDict().CopyEntries(ctx.operands[1].AsDict());
  } else if (target.IsGState()) {
    ctx.vm.SetGState(target, Ref<Generic>(ctx.operands[1].AsGState()));
  } else if (target.IsArray() || target.IsString()) {
    // The result is only the part written: a string of 3 copied into one of 10 leaves a string of
    // 3.
    target = StoreInterval(ctx.vm, target, 0, ctx.operands[1]);
  } else {
    ERR_Raise(PSE::typecheck);
  }
  ctx.operands.Replace(2, target);
}

void PSUTIL_Search(OStack& operands, bool anchored) {
  const PsObject string = operands[1];
  const std::string_view text = AsText(string.AsString());
  const std::string_view seek = AsText(operands[0].AsString());
  // Cutting the text to the length of the sought string leaves 0 as the only place for an anchored
  // match. An empty string is found at 0 in any text.
  const size_t found = text.substr(0, anchored ? seek.size() : text.size()).find(seek);
  if (found == std::string_view::npos) return operands.Replace(1, PsObject::Boolean(false));

  const auto start = static_cast<int64_t>(found);
  const int64_t end = start + std::ssize(seek);
  // Two operands become at most four, and room is made before either is overwritten. Searching
  // (abcde) for (cd) leaves (e) (cd) (ab) true; an anchored match pushes no part before it.
  operands.RequireRoom(2);
  operands[1] = string.GetInterval(end, std::ssize(text) - end);
  operands[0] = string.GetInterval(start, end - start);
  if (!anchored) operands.Push(string.GetInterval(0, start));
  operands.PushBool(true);
}

void Search(PsiContext& ctx) { PSUTIL_Search(ctx.operands, false); }

void AnchorSearch(PsiContext& ctx) { PSUTIL_Search(ctx.operands, true); }

// A dictionary is walked through the keys it had when the loop began, so that the loop's
// procedure may change it. Those removed meanwhile are left out.
class DictWalk final : public Generic {
  GCO_CLASS(DictWalk, Generic);

 public:
  explicit DictWalk(const PsDict& dict) : entries(dict.Entries()) {}

  const std::vector<PsDictEntry> entries;
};

// Slots of the loop's frame, in the order in which Forall lists its state.
enum ForallFrame : uint8_t { kPosition, kContainer, kProcedure, kForallFrameSize };

void ResumeForall(PsiContext& ctx) {
  const std::span<PsObject> frame = ctx.exec.Frame();
  const PsObject& container = frame[kContainer];
  const int32_t position = frame[kPosition].AsInt();
  if (static_cast<size_t>(position) == container.Length()) return ctx.exec.PopFrame();
  ctx.operands.Push(ElementOf(container, frame[kPosition]));
  // Advanced before the procedure is pushed, since the next call reads the position from the frame
  // to find its element.
  frame[kPosition] = PsObject::Integer(position + 1);
  ctx.exec.Push(frame[kProcedure]);
}

void ResumeDictForall(PsiContext& ctx) {
  const std::span<PsObject> frame = ctx.exec.Frame();
  const auto& entries = static_cast<DictWalk&>(ctx.exec.FrameNativeState()).entries;
  const PsDict& dict = frame[kContainer].AsDict();
  // The position counts the entries of the walk, not of the dictionary. Removed keys are passed
  // over within one call, which pushes at most one key and value.
  for (int32_t position = frame[kPosition].AsInt(); position < std::ssize(entries); ++position) {
    // The key is taken from the dictionary again, since `restore` may have freed our copy's body.
    const PsDictEntry* entry = dict.FindEntry(entries[position].key);
    if (!entry) continue;
    ctx.operands.Push(entry->key);
    ctx.operands.Push(entry->value);
    frame[kPosition] = PsObject::Integer(position + 1);
    return ctx.exec.Push(frame[kProcedure]);
  }
  ctx.exec.PopFrame();
}

constexpr PsContinuation kForall("IN_forall", ResumeForall, kForallFrameSize);
// The extra slot is for the DictWalk that Forall passes along.
constexpr PsContinuation kDictForall("IN_forall", ResumeDictForall, kForallFrameSize + 1);

void Forall(PsiContext& ctx) {
  const PsObject& procedure = ctx.operands[0].AsProcedure();
  const PsObject& container = ctx.operands[1];
  const std::initializer_list<PsObject> state = {PsObject::Integer(0), container, procedure};
  if (container.IsArray() || container.IsString()) {
    ctx.exec.PushFrame(kForall, state);
  } else {
    ctx.exec.PushFrame(kDictForall, state, Make<DictWalk>(container.AsDict()));
  }
  // The operands stay until the frame exists, since container refers to a stack slot.
  ctx.operands.Pop(2);
}

constexpr PsOperator kOperators[] = {
    {"array", Array},
    {"string", String},
    {"]", EndArray},
    {"packedarray", PackedArray},
    {"setpacking", SetPacking},
    {"currentpacking", CurrentPacking},
    {"aload", ALoad},
    {"astore", AStore},
    {"length", Length},
    {"get", Get},
    {"put", Put},
    {"getinterval", GetInterval},
    {"putinterval", PutInterval},
    {"copy", Copy},
    {"search", Search},
    {"anchorsearch", AnchorSearch},
    {"forall", Forall},
    kForall.op,
};

}  // namespace

PsOperatorTable OPOBJ_Operators() { return kOperators; }

}  // namespace veltrip
