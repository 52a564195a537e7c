#include <gmock/gmock.h>
#include <sys/stat.h>

#include <random>

#include "runtime/scope.h"
#include "stream/ffs_mask.h"
#include "stream/ffs_mmap.h"
#include "stream/ffs_seek_rel.h"
#include "stream/ffs_std.h"
#include "stream/search_path.h"
#include "stream/services.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

std::string Noise(size_t size) {
  std::minstd_rand random(1);
  std::string bytes(size, 0);
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

std::string ReadText(FFs& stream, size_t count) {
  std::string text(count, 0);
  text.resize(stream.Read(AsWritableBytes(text)));
  return text;
}

// A stream that cannot seek, and has a small buffer.
Ref<FFs> Unseekable(Ref<FFs> source) {
  return FFsInvert::Open(FFsInvert::Open(std::move(source), FFS_READ), FFS_READ);
}

// Random seeks, no further back than `look_back`, and random reads agree with the plain bytes.
void ExpectRandomAccess(FFs& stream, const std::string& data, int64_t look_back = INT32_MAX) {
  std::minstd_rand random(2);
  const int64_t size = std::ssize(data);
  for (int64_t i = 0, position = 0, furthest = 0; i < 400; ++i) {
    const int64_t reach = i % 3 ? 300 : 40000;
    const int64_t step = static_cast<int64_t>(random() % (2 * reach)) - reach;
    const int64_t target =
        std::clamp(position + step, std::max<int64_t>(furthest - look_back, 0), size);
    ASSERT_TRUE(i % 2 ? stream.Seek(target) : stream.Seek(target - position, FFS_CURRENT));
    const size_t count = random() % reach;
    ASSERT_TRUE(ReadText(stream, count) == data.substr(target, count)) << i;
    position = std::min<int64_t>(target + count, size);
    furthest = std::max(furthest, position);
    ASSERT_EQ(stream.Tell(), position) << i;
  }
}

TEST(Streams, EveryKindSeeksAndReadsLikeThePlainBytes) {
  const ScratchDirectory directory;
  const std::string data = Noise(300000), path = directory.Write("data", data);
  ExpectRandomAccess(*StreamOf(data), data);
  ExpectRandomAccess(*FFS_Open(path), data);
  ExpectRandomAccess(*FFsMMap::Open(path), data);
  ExpectRandomAccess(*FFS_Open(path)->Clone(), data);
  ExpectRandomAccess(*FFsSeekRel::New(Unseekable(StreamOf(data)), 256), data, 256);

  const FFsMask::Segment segments[] = {{100000, 90000}, {5, 0}, {10, 7}, {0, 70000}};
  const std::string joined =
      data.substr(100000, 90000) + data.substr(10, 7) + data.substr(0, 70000);
  ExpectRandomAccess(*FFsMask::New(StreamOf(data), segments), joined);
  ExpectRandomAccess(*FFsMask::New(FFS_Open(path), segments), joined);
}

TEST(Streams, WindowsRespectTheirSource) {
  const Ref<FFs> source = StreamOf("0123456789");
  source->Skip(2);
  EXPECT_EQ(ReadToEnd(*source->Clone()), "23456789");
  EXPECT_EQ(ReadToEnd(*FFsMask::New(source, 8, 100)), "89");
  EXPECT_EQ(ReadToEnd(*FFsMask::New(source, INT64_MAX, 5)), "");
  EXPECT_EQ(ReadText(*FFsSeekRel::New(source, 4), 3), "234");
  EXPECT_EQ(source->GetC(), '5');

  const Ref<FFs> view = FFsSeekRel::New(Unseekable(StreamOf(Noise(5000))), 4);
  view->Skip(3000);
  EXPECT_FALSE(view->Seek(10));
  EXPECT_FALSE(view->Seek(6000));

  // Clones of windows start where the window stands.
  const Ref<FFs> tap = StreamOf("0123456789")->Clone();
  tap->Skip(3);
  EXPECT_EQ(ReadToEnd(*tap->Clone()), "3456789");
  tap->Skip(8);
  EXPECT_EQ(RaisedBy([&] { tap->Clone(); }), "IOError");
  const Ref<FFs> relative = FFsSeekRel::New(StreamOf("abcdef"), 4);
  relative->Skip(2);
  EXPECT_EQ(ReadToEnd(*relative->Clone()), "cdef");
  EXPECT_EQ(relative->GetC(), 'c');
}

TEST(Streams, MemoryWritersGrowAndKeepTheirHighWaterMark) {
  const Ref<FFsBuf> stream = FFsBuf::NewOwnedWriter(1);
  const std::string data = Noise(3000);
  stream->PutString(data);
  stream->Seek(1);
  stream->PutC('x');
  stream->Reset();
  EXPECT_EQ(ReadToEnd(*stream), data.substr(0, 1) + 'x' + data.substr(2));
  EXPECT_EQ(RaisedBy([&] { stream->PutC(0); }), "IOError");
  stream->Rewrite();
  FFS_printf(*stream, "%d ", 4);
  FFS_PutDouble(*stream, 0.5);
  stream->Close();
  EXPECT_EQ(RaisedBy([&] { stream->PutC(0); }), "IOError");
  EXPECT_EQ(AsText(stream->TakeData()), "4 0.5");

  const std::string_view strings[] = {"", "ab", "", "c"};
  EXPECT_EQ(ReadToEnd(*FFsBufCSA::NewFromStrings(strings)), "abc");
}

TEST(Streams, ScansLinesMarkersAndStops) {
  const Ref<FFs> stream = StreamOf("abcdef\r\n\rx aaab\xFFname\x85rest");
  std::string line;
  EXPECT_EQ(FFS_ReadLine(*stream, line, 2), 6U);
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(FFS_ReadLine(*stream, line), 0U);
  EXPECT_TRUE(FFS_SkipPast(*stream, "aab\xFF"));
  uint8_t name[8];
  const auto [count, stop] = stream->ReadUntil(name, StopBytes(" ", true));
  EXPECT_EQ(AsText({name, count}), "name");
  EXPECT_EQ(stop, stream->GetC());
  EXPECT_EQ(RaisedBy([&] { FFS_ReadAll(*stream, 3); }), "LimitCheck");
  const Ref<FFs> longer = StreamOf("0123456789");
  EXPECT_EQ(AsText(FFS_ReadUpTo(*longer, 4)), "0123");
  EXPECT_EQ(AsText(FFS_ReadUpTo(*longer, 99)), "456789");
  EXPECT_FALSE(FFS_SkipPast(*stream, "stop"));
  EXPECT_FALSE(FFS_ReadLine(*stream, line));
}

TEST(Streams, FilterChainsCloseWhatOnlyTheyHoldAndAreBounded) {
  const Ref<FFsBuf> memory = FFsBuf::NewOwnedWriter();
  const Ref<FFs> chain = FFsByteSwap::Open(
      FFsByteSwap::Open(FFsByteSwap::Open(memory, FFS_WRITE), FFS_WRITE), FFS_WRITE);
  chain->PutString("12345");
  chain->Close();
  EXPECT_EQ(AsText(memory->GetBuffer()), "21435");
  EXPECT_TRUE(memory->IsOpen() && !chain->Source()->IsOpen());
  EXPECT_EQ(chain->SetBase(StreamOf("")), memory);

  Ref<FFs> deep = StreamOf("");
  EXPECT_EQ(RaisedBy([&] {
              while (true) deep = Unseekable(deep);
            }),
            "LimitCheck");
}

TEST(Files, ChangeDirectionAtTheLogicalPosition) {
  const ScratchDirectory directory;
  const std::string path = directory.Write("file", "0123456789");
  const Ref<FFs> file = FFsOS::Open(path, FFS_READ | FFS_WRITE);
  EXPECT_EQ(ReadText(*file, 2), "01");
  file->PutString("ab");
  EXPECT_EQ(file->GetC(), '4');
  file->PutC('c');
  file->Close();
  FFS_OpenAppend(path)->PutString("end");
  EXPECT_EQ(directory.Read("file"), "01ab4c6789end");
}

TEST(Files, ReportWhatGoesWrong) {
  const ScratchDirectory directory;
  EXPECT_FALSE(FFS_Open(directory.path()) || FFS_Open(directory.Path("missing")));
  EXPECT_FALSE(FFsMMap::Open(directory.Write("empty", "")));
  EXPECT_EQ(RaisedBy([&] { FFsWin32::Open("x", FFS_WRITE | FFS_APPEND); }), "Unimplemented");

  const Ref<FFs> full = FFsInvert::Open(FFS_Create("/dev/full"), FFS_WRITE);
  full->PutC(1);
  EXPECT_EQ(RaisedBy([&] { full->Close(); }), "DiskFull");
  EXPECT_FALSE(full->IsOpen() || full->Source()->IsOpen());
  const WarningLog warnings;
  FFS_Create("/dev/full")->PutC(1);
  EXPECT_EQ(warnings.messages.size(), 1U);

  const Ref<FFsBase> file = FFsBase::Open(directory.Write("long", Noise(200000)), FFS_READ);
  file->SetProgress([](int32_t percent, void*) -> int32_t { return percent > 50; }, nullptr);
  EXPECT_EQ(RaisedBy([&] { file->Skip(200000); }), "Abort");
  EXPECT_GT(file->Tell(), 100000);
  EXPECT_NE(file->GetC(), kEndOfData);
}

TEST(Files, APipeRefusesToSeek) {
  const ScratchDirectory directory;
  ASSERT_EQ(mkfifo(directory.Path("pipe").c_str(), S_IRWXU), 0);
  const Ref<FFs> pipe = FFsBase::Open(directory.Path("pipe"), FFS_READ | FFS_WRITE);
  pipe->PutString("header");
  EXPECT_EQ(RaisedBy([&] { pipe->Seek(0); }), "IOError");
}

TEST(Files, AreSoughtInTheNewestDirectoryFirst) {
  const ScratchDirectory older, newer;
  const ScopeExit clear = [] { FFS_ClearSearchPath(); };
  older.Write("both", "older");
  newer.Write("both", "newer");
  for (const std::string& path : {older.path(), newer.path(), older.path() + "/"})
    FFS_AppendSearchPath(path);
  EXPECT_EQ(ReadToEnd(*FFS_Open("both")), "newer");
  EXPECT_FALSE(FFS_GetSearchPath(2) || FFS_ApplySearchPath("/both"));

  EXPECT_EQ(FFS_ReplaceDir("/out", "a\\../../x"), "/out/x");
  for (const char* path : {"a/", "..", "a\\."}) EXPECT_FALSE(FFS_ReplaceDir("/out", path)) << path;
}

// A plug-in takes the services from the class operations of FFsX and calls them without a class.
TEST(Files, ServicesWorkFromTheirTable) {
  using OpenWide = FFsObject* (*)(const char16_t*);
  using ReadAll = uint8_t* (*)(FFsObject*, size_t*);
  using SkipPast = int32_t (*)(FFsObject*, const char*, size_t);
  using PutDouble = void (*)(FFsObject*, const char*, double, int32_t);
  using GetEntry = const char* (*)(int32_t);
  using FileName = const char* (*)(const char*, char*, size_t);
  using MakePath = int32_t (*)(char*, size_t, const char*, const char*);
  ClassRecord* const services = FFsX::Class();
  const ScratchDirectory directory;
  const ScopeExit clear = [] { FFS_ClearSearchPath(); };
  const std::string path = directory.Path("wide");
  const std::u16string wide_path(path.begin(), path.end());

  FFsObject* file = GCO_CLASS_METHOD(OpenWide, services, 9)(wide_path.c_str());
  GCO_CLASS_METHOD(PutDouble, services, 15)(file, "[%s]", 2.5, -1);
  GCO_CLASS_METHOD(PutDouble, services, 15)(file, nullptr, 0.125, 2);
  GCO_Discard(file);
  size_t length = 0;
  file = GCO_CLASS_METHOD(OpenWide, services, 8)(wide_path.c_str());
  uint8_t* const text = GCO_CLASS_METHOD(ReadAll, services, 10)(file, &length);
  EXPECT_EQ(std::string_view(reinterpret_cast<char*>(text), length + 2),
            std::string_view("[2.5]0.13\0\0", 11));
  rt_free(text);

  file = GCO_CLASS_METHOD(OpenWide, services, 8)(wide_path.c_str());
  EXPECT_TRUE(GCO_CLASS_METHOD(SkipPast, services, 13)(file, "5]", 2));
  EXPECT_EQ(ReadText(*FromHost(file), 4), "0.13");
  EXPECT_FALSE(GCO_CLASS_METHOD(SkipPast, services, 13)(file, "x", 1));
  GCO_Discard(file);

  FFS_AppendSearchPath(directory.path());
  EXPECT_EQ(GCO_CLASS_METHOD(GetEntry, services, 19)(0), directory.path() + "/");
  EXPECT_FALSE(GCO_CLASS_METHOD(GetEntry, services, 19)(1));
  EXPECT_STREQ(GCO_CLASS_METHOD(FileName, services, 23)("dir/name", nullptr, 0), "name");
  EXPECT_FALSE(GCO_CLASS_METHOD(FileName, services, 23)("name", nullptr, 0));
  char out[9];
  EXPECT_TRUE(GCO_CLASS_METHOD(MakePath, services, 24)(out, sizeof out, "dir", "file"));
  EXPECT_STREQ(out, "dir/file");
  EXPECT_FALSE(GCO_CLASS_METHOD(MakePath, services, 24)(out, 4, "dir", "file"));
  reinterpret_cast<void (*)()>(GCO_SLOTS(services->fgClassMethods)[18])();
  EXPECT_FALSE(GCO_CLASS_METHOD(GetEntry, services, 19)(0));
}

TEST(Files, StandardStreamsCanBeRedirected) {
  std::vector<int> bytes;
  const auto collect = [](StandardStream, void* out, int32_t byte) -> int32_t {
    static_cast<std::vector<int>*>(out)->push_back(byte);
    return 0;
  };
  const Ref<FFs> output = FFsStd::Stdout();
  FFsStd::SetRedirect(collect, &bytes);
  output->PutString("hi");
  output->Flush();
  FFsStd::SetRedirect(nullptr, nullptr);
  EXPECT_THAT(bytes, testing::ElementsAre('h', 'i', -1));

  // The same through the class operations, as a host calls them.
  using Switch = void (*)(ClassRecord*);
  using Redirect = void (*)(ClassRecord*, FFsStd::RedirectProc, void*);
  using Open = FFsObject* (*)(ClassRecord*);
  ClassRecord* const streams = FFsStd::Class();
  GCO_CLASS_METHOD(Switch, streams, 9)(streams);
  const Ref<FFs> input = Ref<FFs>::Adopt(FromHost(GCO_CLASS_METHOD(Open, streams, 12)(streams)));
  GCO_CLASS_METHOD(Switch, streams, 10)(streams);
  EXPECT_EQ(input->GetC(), kEndOfData);
  GCO_CLASS_METHOD(Redirect, streams, 11)(streams, collect, &bytes);
  const Ref<FFs> error = Ref<FFs>::Adopt(FromHost(GCO_CLASS_METHOD(Open, streams, 14)(streams)));
  error->PutC('!');
  error->Flush();
  GCO_CLASS_METHOD(Redirect, streams, 11)(streams, nullptr, nullptr);
  EXPECT_THAT(bytes, testing::ElementsAre('h', 'i', -1, '!', -1));
}

}  // namespace
}  // namespace veltrip
