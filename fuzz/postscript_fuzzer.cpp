// The whole PostScript road. A program can loop for ever, so a timeout here is no finding in
// itself.
#include "support.h"

void veltrip::fuzz::FuzzOne(std::string_view input) { DrawPages(input); }
