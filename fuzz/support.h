// What the fuzz targets share. Each target defines FuzzOne; an error that it raises is a proper
// outcome, while a crash, a leak, a failed assertion or a sanitizer's report is a finding.
#pragma once

#include <string_view>

#include "pdf/file/pdf_doc.h"
#include "runtime/error.h"
#include "stream/ffs.h"

namespace veltrip::fuzz {

void FuzzOne(std::string_view input);

// Starts the runtime, silences warnings, and turns failed assertions into crashes.
void StartOnce();

// Runs one of several independent steps, whatever error ends it.
void Attempt(FunctionRef<void()> step);
// Reads up to a few megabytes, since a small input can stand for any amount. Takes null.
void Drain(const Ref<FFs>& stream);
// The document holds its own copy of the file.
Ref<PdfDoc> OpenDocument(std::string_view file);
// Draws the first pages small, through the C interface. The input's length picks the kind of
// target.
void DrawPages(std::string_view document);

}  // namespace veltrip::fuzz
