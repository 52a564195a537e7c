// The process that the library runs in: its paths, environment and clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace veltrip::platform {

// The host's executable; "" when unknown.
std::string ExecutablePath();
// Its directory, with the final '/'.
std::string ExecutableDirectory();

// The library's fonts, CMaps and tables: ../share/veltrip/ from the loaded library, with the
// final '/'.
std::string ResourceDirectory();

// "" when the variable is not set.
std::string EnvironmentVariable(const std::string& name);

int64_t MonotonicNanoseconds();

// Standard input (0), output (1) or error (2); null when the process has closed it.
FILE* StandardFile(int which);

}  // namespace veltrip::platform
