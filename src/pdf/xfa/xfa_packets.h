// Finds the XML of a document's XFA form.
#pragma once

#include "stream/ffs.h"

namespace veltrip {

class PdfDoc;

// The packets one after the other, with a space between two; null when there is no form.
Ref<FFs> PdfXfa_OpenPackets(PdfDoc& doc);

}  // namespace veltrip
