/*
 * Checks the object runtime end to end: class start-up, slot tables, ownership, notifications,
 * boxes, thread values, the error guard and the tracked memory counts. Shape and its subclass
 * Circle are the sample classes, and their live counts and factory hooks show when objects and
 * classes begin and end. The Runtime fixture starts a run before each of its tests and, once the
 * test's locals are gone, ends it and compares block counts, so a leaked block fails the test that
 * leaked it.
 */
#include "runtime/object.h"

#include <gmock/gmock.h>

#include <thread>

#include "runtime/box.h"
#include "runtime/memory.h"
#include "runtime/method_tables.h"
#include "runtime/notify.h"
#include "runtime/profiler.h"
#include "runtime/props.h"
#include "runtime/scope.h"
#include "runtime/thread.h"
#include "runtime/thread_var.h"
#include "veltrip/plugin.h"

namespace veltrip {
namespace {

using testing::ElementsAre;

class Shape : public Generic {
  GCO_CLASS(Shape, Generic);

 public:
  // One more than the highest number FillTables uses: class slot 5 needs six class slots, and
  // instance slot 4 needs five.
  static constexpr SlotCounts kSlots{6, 5};
  static inline int factory_runs = 0;
  static inline bool factory_fails = false;

  static Ref<Shape> New() { return Make<Shape>(); }
  virtual bool Is(std::string_view name) const { return name == "shape"; }

 private:
  // Raises before it counts, so a start that fails leaves factory_runs unchanged and a later start
  // still brings it to 1.
  static void FactoryInit() {
    if (factory_fails) ERR_Raise(Error::Failure);
    ++factory_runs;
  }
  static void FactoryDone() { --factory_runs; }
  static void FillTables(MethodTables& tables) {
    tables.ClassSlots<&New>(5);
    // A pointer to a virtual member still dispatches on the object, so through this slot a Circle
    // answers with its own Is.
    tables.InstanceSlots<&Shape::Is>(4);
  }
};

class Circle final : public Shape {
  GCO_CLASS(Circle, Shape);

 public:
  Ref<Circle> Clone() const { return Make<Circle>(*this); }
  bool Is(std::string_view name) const override { return name == "circle"; }
};

// Gives the code of the error that work raises, or the code of a default ErrorRecord when work
// returns normally.
std::string CodeOf(FunctionRef<void()> work) {
  return rt_seh_filter(work).value_or(ErrorRecord()).code;
}

// Each test has a run of the runtime to itself, and must leave nothing behind.
class Runtime : public testing::Test {
 protected:
  Runtime() {
    while (GCO_Done() > 0) continue;
    // Counted after earlier runs have ended and before the new one starts, so the destructor,
    // which counts after GCO_Done, compares two stopped states.
    blocks_ = LiveBlockCount();
    StartRuntime(nullptr);
  }
  ~Runtime() override {
    EXPECT_EQ(GCO_Done(), 0);
    EXPECT_EQ(LiveBlockCount(), blocks_);
  }

 private:
  int64_t blocks_;
};

TEST_F(Runtime, ClassesStartOnFirstUseAndEndWithTheRuntime) {
  EXPECT_FALSE(GCO_FindClass("Shape"));
  Shape::factory_fails = true;
  // Making a circle also starts its base class, so Shape's failing hook stops it; the next attempt
  // starts afresh.
  EXPECT_EQ(CodeOf([] { Make<Circle>(); }), "Failure");
  Shape::factory_fails = false;

  Ref<Shape> survivor = Make<Circle>();
  EXPECT_EQ(Shape::factory_runs, 1);
  EXPECT_EQ(GCO_FindClass("Circle")->fgLiveCount, 1);
  EXPECT_EQ(GCO_UnregisterClass(Shape::Class()), 1);
  GCO_Done();
  EXPECT_EQ(Shape::factory_runs, 0);

  // survivor belongs to the run that just ended. Releasing it in a new run must leave that run's
  // count at 0, not below. The new run also gives the destructor one to end.
  StartRuntime(nullptr);
  survivor.reset();
  EXPECT_EQ(Circle::Class()->fgLiveCount, 0);
}

TEST_F(Runtime, TablesReachTheSameObjectsAsVirtualCalls) {
  const Ref<Shape> circle = Make<Circle>();
  EXPECT_EQ(CallSlot<int32_t>(*circle, 4, "circle"), 1);
  const auto copy = Ref<Generic>::Adopt(FromHeader(CallSlot<ObjectHeader*>(*circle, GCO_CLONE)));
  const auto shape =
      Ref<Generic>::Adopt(FromHeader(CallClassSlot<ObjectHeader*>(Shape::Class(), 5)));
  EXPECT_TRUE(Cast<Circle>(copy) && Cast<Shape>(copy));
  EXPECT_FALSE(Cast<Circle>(shape) || Cast<ObList>(shape));
  EXPECT_FALSE(CallSlot<ObjectHeader*>(*shape, GCO_CLONE));
  EXPECT_TRUE(CallClassSlot<ObjectHeader*>(Shape::Class(), GCO_CAST, ToHeader(copy.get())));
}

TEST_F(Runtime, OwnersKeepObjectsAndTiesDoNot) {
  Ref<Shape> first = Shape::New(), second = Shape::New();
  const Ref<Circle> owned = Make<Circle>();
  OwnershipList::AddOwned(*first, owned);
  OwnershipList::AddOwned(*second, owned);
  EXPECT_EQ(owned->RefCount(), 3);
  EXPECT_EQ(OwnershipList::RemoveOwned(*second, *owned), owned);
  EXPECT_FALSE(second->props);

  std::vector<int> calls;
  Notify::Connect(*owned, *first, [&](auto&, auto&, int code, void*) { calls.push_back(code); });
  Notify::Connect(*owned, *second, [&](auto&, auto&, int code, void*) { calls.push_back(-code); });
  Facet::Join(*first, *owned);
  Facet::Join(*second, *first);
  Notify::Send(*owned, 1, nullptr);
  first.reset();
  Notify::Send(*owned, 2, nullptr);
  Notify::Disconnect(*owned, *second);
  Notify::Send(*owned, 3, nullptr);
  // The handler connected last runs first, hence -1 before 1. Destroying first ends its connection
  // and drops its reference to owned, so code 2 reaches only second, and code 3 reaches nobody.
  EXPECT_THAT(calls, ElementsAre(-1, 1, -2));
  EXPECT_EQ(Facet::FindPeer(*second, Shape::Class()), owned);
  EXPECT_EQ(owned->RefCount(), 1);
}

TEST_F(Runtime, AHostGivesItsReferenceToTheFirstOwnerOnly) {
  constexpr int kAddOwned = 6;
  Ref<Shape> owners[] = {Shape::New(), Shape::New()};
  // Leak leaves one reference with no Ref to release it. The first owner takes that one over and
  // the second adds its own, so the object outlives the first owner.
  Circle* const owned = Make<Circle>().Leak();
  for (const Ref<Shape>& owner : owners) {
    CallClassSlot<ObjectHeader*>(OwnershipList::Class(), kAddOwned, ToHeader(owner.get()),
                                 ToHeader(owned));
  }
  owners[0].reset();
  ASSERT_EQ(Circle::Class()->fgLiveCount, 1);
  GCO_Discard(ToHeader(owned));
  EXPECT_EQ(Circle::Class()->fgLiveCount, 0);
  EXPECT_FALSE(OwnershipList::IsOwned(*owners[1], owned));
}

TEST_F(Runtime, BoxesDoNotConvert) {
  rt_BoxDict boxes;
  boxes.SetValue("n", 7);
  boxes.SetString("s", "abc");
  EXPECT_EQ(boxes.GetValue<int32_t>("n"), 7);
  EXPECT_STREQ(boxes.GetString("s"), "abc");
  EXPECT_FALSE(boxes.GetValue<double>("absent"));
  EXPECT_EQ(CodeOf([&] { boxes.GetValue<double>("n"); }), "TypeError");
  EXPECT_EQ(CodeOf([&] { rt_Box::New(1.5)->At<double>(1); }), "RangeCheck");
}

TEST_F(Runtime, ThreadsKeepTheirOwnValuesForOneRun) {
  // Static, so that the lambda can use it without a capture and still convert to a plain function
  // pointer.
  static constinit ThreadVar<Ref<Shape>> variable;
  variable.Set(Shape::New());
  const auto work = [](void*) -> int32_t {
    const bool was_empty = !variable.Peek();
    variable.Set(Shape::New());
    return was_empty ? 7 : 0;
  };
  EXPECT_EQ(Thread::New(work, nullptr)->Join(), 7);
  EXPECT_EQ(Shape::Class()->fgLiveCount, 1);

  std::thread(GCO_Done).join();
  StartRuntime(nullptr);
  EXPECT_FALSE(variable.Peek());
}

TEST_F(Runtime, TheGuardCatchesErrorsAndScopesPutStateBack) {
  int depth = 0, value = 1;
  const auto error = rt_seh_filter([&] {
    const ScopedValue changed(value, 2);
    // The limit is one level, so inner raises while outer is held, and unwinding brings depth back
    // to 0 and value to 1.
    const NestingGuard outer(depth, 1), inner(depth, 1);
  });
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->code == Error::LimitCheck);
  EXPECT_THAT(error->file, testing::EndsWith("object_test.cpp"));
  EXPECT_EQ(depth + value, 1);
  // Eight-byte items make this size overflow size_t, a limit error. The same count of chars fits
  // size_t but cannot be allocated, and resize throws length_error, which the guard also reports
  // as OutOfMemory.
  EXPECT_EQ(CodeOf([] { Buffer<double>(SIZE_MAX / 4); }), "LimitCheck");
  EXPECT_EQ(CodeOf([] { Buffer<char>(SIZE_MAX / 4); }), "OutOfMemory");
  EXPECT_EQ(CodeOf([] { std::vector<double>().resize(SIZE_MAX); }), "OutOfMemory");
}

#ifndef VELTRIP_SANITIZE
int Recurse(volatile int* depth) {
  // Reading *depth after the call keeps this from being a tail call, which could become a loop
  // that never uses up the stack.
  return ++*const_cast<int*>(depth) < 0 ? 0 : Recurse(depth) + *depth;
}

TEST_F(Runtime, ProcessorFaultsBecomeErrorsOnlyInsideTheGuard) {
  // The pointer itself is volatile, so the compiler must load it and cannot reason from its being
  // null.
  int* volatile nowhere = nullptr;
  int depth = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(CodeOf([&] { *nowhere = 1; }), "HARDWARE");
  EXPECT_EQ(CodeOf([&] { Recurse(&depth); }), "HARDWARE");
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("Writing: 0\n"));
  EXPECT_EXIT(*nowhere = 1, testing::KilledBySignal(SIGSEGV), "");
}
#endif

TEST_F(Runtime, MisuseByAHostIsAFailure) {
  using AllocX = void* (*)(size_t, size_t, const char*, int32_t);
  const auto alloc = GCO_CLASS_METHOD(AllocX, rt_API_Class(), RT_API_MEM_ALLOC_X);
  ThreadSpinLock lock;
  const auto fails = testing::ExitedWithCode(1);
  EXPECT_EXIT(alloc(1ULL << 32, 1ULL << 32, "a.c", 3), fails,
              "FAILURE: rt_allocX: count overflow @ a.c # 3");
  // 65536 * 32768 is 2^31, one more than an int32_t holds.
  EXPECT_EXIT(checked_mul32(65536, 32768), fails, "mul32 overflow");
  // The comma puts both calls into the one child process, so the lock in this process stays free.
  EXPECT_EXIT((lock.lock(), lock.lock()), fails, "Unexpected Recursion");
  EXPECT_EXIT(prof_exit(nullptr), fails, "assert: gMarker");
}

TEST_F(Runtime, TheProfilerClosesSectionsThatWereLeftOpen) {
  testing::internal::CaptureStderr();
  prof_enter("outer");
  prof_enter("inner");
  prof_exit("outer");
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("prof_exit outer != inner"));
  EXPECT_EQ(StatisticsOf("outer").entries + StatisticsOf("inner").entries, 2);
}

TEST_F(Runtime, TheLeakReportNamesLiveClasses) {
  const Ref<Shape> alive = Make<Circle>();
  testing::internal::CaptureStdout();
  EXPECT_EQ(GCO_leakReport(), 1);
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::HasSubstr("Circle:    1 obs (     24), max    1 (     24)\n"));
}

// The bytes that the tracked allocator holds follow each block through its life, on any thread.
TEST(Memory, TheTrackedAllocatorCountsTheBytesOfItsBlocks) {
  constexpr int64_t kMegabyte = 1 << 20;
  const int64_t before = LiveBlockBytes();
  void* block = rt_alloc(kMegabyte);
  EXPECT_GE(LiveBlockBytes() - before, kMegabyte);
  block = rt_realloc(block, 3 * kMegabyte);
  EXPECT_GE(LiveBlockBytes() - before, 3 * kMegabyte);
  block = rt_realloc(block, 16);
  EXPECT_LT(LiveBlockBytes() - before, kMegabyte);
  // Joined, so the free has finished before the count is read.
  std::thread([block] { rt_free(block); }).join();
  EXPECT_EQ(LiveBlockBytes(), before);
}

}  // namespace
}  // namespace veltrip
