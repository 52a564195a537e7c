// Shared libraries loaded at run time.
#pragma once

namespace veltrip::platform {

// Null when the system's library search does not find it or it does not load.
void* LoadModule(const char* name);
void* FindSymbol(void* module, const char* name);
void FreeModule(void* module);

}  // namespace veltrip::platform
