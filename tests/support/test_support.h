// What tests of every folder need: bytes from text, streams to and from strings, the code that a
// call raises, collected warnings and a scratch directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/bytes.h"
#include "runtime/error.h"
#include "stream/ffs_buf.h"
#include "stream/progress.h"
#include "stream/services.h"

namespace veltrip {

// A seekable stream over its own copy of `data`.
inline Ref<FFsBuf> StreamOf(std::string_view data) {
  return FFsBuf::OpenOwned(Buffer<uint8_t>(AsBytes(data)));
}

inline std::string ReadToEnd(FFs& stream) { return std::string(AsText(FFS_ReadAll(stream))); }

inline std::string BytesFromHex(std::string_view digits) {
  std::string bytes;
  for (; digits.size() >= 2; digits.remove_prefix(2)) {
    bytes += static_cast<char>(std::stoi(std::string(digits.substr(0, 2)), nullptr, 16));
  }
  return bytes;
}

// The name of the error that `work` raises, or "" when it raises none.
inline std::string RaisedBy(FunctionRef<void()> work) {
  const auto error = rt_seh_filter(work);
  return error ? error->code : "";
}

// Collects the library's warnings while it lives.
class WarningLog {
 public:
  WarningLog() { messages.clear(); }
  ~WarningLog() { ERR_SetWarningHandler(previous_); }

  static inline std::vector<std::string> messages;

 private:
  ERR_MessageHandler previous_ =
      ERR_SetWarningHandler([](const char* text, const char*, int) { messages.push_back(text); });
};

// A directory that is removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() { RT_ASSERT(mkdtemp(path_.data())); }
  ~ScratchDirectory() { std::filesystem::remove_all(path_); }

  const std::string& path() const { return path_; }
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Creates a file and answers its path.
  std::string Write(std::string_view name, std::string_view content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }

  std::string Read(std::string_view name) const {
    std::ifstream file(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

 private:
  std::string path_ = std::filesystem::temp_directory_path() / "veltrip-XXXXXX";
};

// Watches over this thread's long decodes while it lives: counts the steps of work that it hears
// and the work charged, asks to stop at the step given, if any, and answers that the page has no
// work left once more than `work_limit` is charged.
class CountingWatch final : public WorkWatch {
 public:
  explicit CountingWatch(int stop_at = 0, uint64_t work_limit = UINT64_MAX)
      : stop_at_(stop_at), work_limit_(work_limit) {}
  void Step() override {
    if (++steps == stop_at_) ERR_Raise(Error::Abort);
  }
  bool Charge(uint64_t work) override {
    charged += work;
    ++charges;
    return charged <= work_limit_;
  }

  int steps = 0;
  uint64_t charged = 0;
  int charges = 0;

 private:
  int stop_at_;
  uint64_t work_limit_;
  ScopedWorkWatch watching_{*this};
};

}  // namespace veltrip
