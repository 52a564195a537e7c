// Threads of the operating system: identity, waiting, and work to be done when one ends.
#pragma once

#include <cstdint>

namespace veltrip::platform {

// Never 0.
uint32_t CurrentThreadId();
void YieldThread();
void SleepMilliseconds(uint32_t milliseconds);

// Has `function` called when the calling thread ends (the main thread excepted), newest first.
// Asking again for a function that is still pending changes nothing.
void AtThreadExit(void (*function)());

}  // namespace veltrip::platform
