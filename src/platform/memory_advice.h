// Hints to the operating system about how memory will be used. They never change its contents.
#pragma once

#include <cstddef>

namespace veltrip::platform {

// Asks for a large block to be backed by large pages, which spares most of the page faults of
// touching it for the first time. Does nothing for a small block, or where there are no such pages.
void PreferLargePages(void* block, size_t size);

}  // namespace veltrip::platform
