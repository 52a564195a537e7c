/*
 * Answers questions about the running process through /proc, the dynamic loader and the C library.
 * Paths are resolved through symbolic links first, so directories are derived from where a file
 * really lies.
 */
#include "platform/process.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace veltrip::platform {
namespace {

std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? resolved : "";
}

// The file that holds this code: the shared library, or a program that it was linked into.
std::string FindOwnPath() {
  Dl_info own{};
  // The address of any function here identifies the file it was loaded from.
  const bool found = dladdr(reinterpret_cast<void*>(&FindOwnPath), &own) && own.dli_fname;
  const bool is_library = found && std::string(own.dli_fname).find(".so") != std::string::npos;
  return is_library ? RealPath(own.dli_fname) : ExecutablePath();
}

// A path without a slash comes back whole, because rfind then answers npos.
std::string ParentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

std::string ExecutablePath() { return RealPath("/proc/self/exe"); }

std::string ExecutableDirectory() {
  const std::string path = ExecutablePath();
  // For an unknown path, npos + 1 wraps to 0 and the result is "".
  return path.substr(0, path.rfind('/') + 1);
}

std::string ResourceDirectory() {
  // Never destroyed, so it can still be read while static objects are destroyed at exit.
  // /opt/v/lib/libv.so gives /opt/v/share/veltrip/.
  static const std::string& directory =
      *new std::string(ParentOf(ParentOf(FindOwnPath())) + "/share/veltrip/");
  return directory;
}

std::string EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * int64_t{1'000'000'000} + now.tv_nsec;
}

FILE* StandardFile(int which) {
  // `which` serves as descriptor and as index, so it must be 0, 1 or 2.
  FILE* const files[] = {stdin, stdout, stderr};
  return fcntl(which, F_GETFD) < 0 ? nullptr : files[which];
}

}  // namespace veltrip::platform
