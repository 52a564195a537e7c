// The way in for a PostScript file: whatever is wrapped around the program is taken off, and the
// program can be narrowed to one page.
#pragma once

#include <functional>
#include <string>

#include "stream/ffs.h"

namespace veltrip {

class PsPag;

struct PsInputOptions {
  int page = 0;                               // from 1; 0 for the whole document
  const PsPag* page_index = nullptr;          // one is built when a page is asked for without it
  std::function<void(int copies)> on_copies;  // told what a printer-job container asks for
};

// Unwraps a DOS EPS header, PFB segments, a byte-order mark, a printer-job container, PJL and TBCP.
// A seekable stream is read from its start. Null only for a broken PFB file.
Ref<FFs> PSIO_OpenInput(Ref<FFs> stream, const PsInputOptions& options = {});
// Also null when the file cannot be opened.
Ref<FFs> PSIO_OpenInputFile(const std::string& name, const PsInputOptions& options = {},
                            FFS_ProgressProc progress = nullptr, void* progress_data = nullptr);

}  // namespace veltrip
