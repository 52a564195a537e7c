#include <gtest/gtest.h>
#include <pthread.h>

#include "ps/ps_machine.h"
#include "runtime/memory.h"

namespace veltrip {
namespace {

void RunOnSmallStack(void (*work)()) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, size_t{1} << 20);
  pthread_t thread{};
  const auto start = [](void* function) -> void* {
    reinterpret_cast<void (*)()>(function)();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, reinterpret_cast<void*>(work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(HostSafety, ProceduresThatOperatorsCallCannotOverflowTheThreadsStack) {
  RunOnSmallStack([] {
    const std::string_view kRecursions[] = {
        "{ again } 95 { /ASCII85Decode filter } repeat read",
        "{ again } 95 { /FlateDecode filter } repeat read",
        "{ again } 95 { /DCTDecode filter } repeat read",
        "{ again } 95 { /ASCIIHexEncode filter } repeat dup (a) writestring flushfile",
        "1 1 8 matrix { again } image",
        "{ again } settransfer",
        "[/Separation /S /DeviceGray { again }] setcolorspace 0 0 1 1 rectfill",
        "<< /Install { again } >> setpagedevice",
        "/Courier 9 selectfont 0 0 moveto { again } (ab) kshow",
        "/F << /FontType 3 /FontMatrix matrix /FontBBox [0 0 1 1] /Encoding StandardEncoding "
        "/BuildChar { again } >> definefont setfont 0 0 moveto (a) show",
    };
    for (const std::string_view recursion : kRecursions) {
      PsMachine machine;
      const std::string result = machine.Run("/again { " + std::string(recursion) + " } def again");
      EXPECT_TRUE(result.ends_with("!execstackoverflow") || result.ends_with("!limitcheck"))
          << recursion << " gave " << result.substr(result.rfind(' ') + 1);
    }
  });
}

TEST(HostSafety, ShutdownFreesWhatAJobLeftBehind) {
  const auto run_untidy_job = [] {
    PsMachine().Run(
        "save pop /Courier 9 selectfont 0 0 moveto (a) show gstate "
        "99 string /FlateEncode filter dup (a) writestring "
        "save 1 dict begin restore "
        "<< /a 1 >> { { pop pop 9 string } /NullEncode filter dup (a) writestring quit } forall");
  };
  run_untidy_job();  // fills the caches that outlive an interpreter
  const int64_t blocks = LiveBlockCount();
  run_untidy_job();
  EXPECT_EQ(LiveBlockCount(), blocks);
}

}  // namespace
}  // namespace veltrip
