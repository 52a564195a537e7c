/*
 * Keeps a colorant capture installed in the thread's colour manager while a scanner is attached to
 * a document.
 */
#include "api/rip_scanner.h"

#include "api/rip_document.h"
#include "color/color_mgr.h"

using namespace veltrip;

std::unique_ptr<RipScanner> RipScanner::Create(RipDocument& document) {
  std::unique_ptr<RipScanner> scanner(new RipScanner);
  if (!document.AttachScanner(*scanner)) return nullptr;
  // Set only once attached, so that a refused scanner's destructor leaves the document's present
  // scanner in place.
  scanner->document_ = &document;
  scanner->Reset();
  return scanner;
}

RipScanner::~RipScanner() {
  ColorMgr* manager = ColorMgr::CurrentOrNull();
  if (capture_ && manager) manager->SetColorantDB(nullptr);
  if (document_) document_->DetachScanner();
}

void RipScanner::Reset() {
  capture_ = ColorantDBCapture::New();
  ColorMgr::Current().SetColorantDB(capture_);
}
