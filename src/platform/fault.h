// Recovery from processor faults, the last line of defence between a bug and the host's process.
// Builds with a sanitizer leave faults to the sanitizer.
#pragma once

#include <optional>

namespace veltrip::platform {

struct ProcessorFault {
  int signal = 0;
  bool access_violation = false;
  bool writing = false;
  const void* instruction = nullptr;
  const void* address = nullptr;
};

// Faults outside CatchFault go to the handlers that were installed before.
void InstallFaultHandlers();
void RemoveFaultHandlers();

// Runs work(context). After a fault the frames in between are abandoned without unwinding.
std::optional<ProcessorFault> CatchFault(void (*work)(void*), void* context);

}  // namespace veltrip::platform
