// The whole PostScript road. A program that loops is stopped by the progress callback, as a host
// stops it.
#include "support.h"

void veltrip::fuzz::FuzzOne(std::string_view input) { DrawPages(input); }
