/*
 * Thin wrappers over the dynamic loader: RTLD_NOW makes an unresolved function fail the load, and
 * RTLD_LOCAL keeps the module's symbols from libraries loaded later.
 */
#include "platform/module.h"

#include <dlfcn.h>

namespace veltrip::platform {

void* LoadModule(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* FindSymbol(void* module, const char* name) { return dlsym(module, name); }

void FreeModule(void* module) { dlclose(module); }

}  // namespace veltrip::platform
