/*
 * Turns a request with an untyped record into a call of the matching virtual operation. Handle
 * notes the context, counts the request as progress where that applies, lets Receive hear of it
 * and then has Dispatch choose the operation, whose answer goes back unchanged.
 */
#include "driver/ps_dv.h"

namespace veltrip {
namespace {

// Calls the operation with the record that its signature names.
template <typename Args>
DvAnswer Call(PsDv& driver, DvAnswer (PsDv::*operation)(Args&), DvArgs* args) {
  // The cast is unchecked, so the caller must pass the record that belongs to the request. Without
  // a record the operation does not run.
  return args ? (driver.*operation)(static_cast<Args&>(*args)) : DvAnswer::kRefused;
}

}  // namespace

DvAnswer PsDv::Handle(DvRequest request, DvArgs* args, DvContext& context) {
  // Set before anything else, since Receive and the operations reach the context through
  // context().
  context_ = &context;
  // Opening, closing and releasing happen where an abort could not be reported.
  const bool counts = request != DvRequest::kOpen && request != DvRequest::kClose &&
                      request != DvRequest::kDiscardSoftMask;
  // Progress steps before Receive, so a request that is stopped here reaches neither Receive nor
  // its operation.
  if (counts && !context.pdf_input) context.progress.Step();
  Receive(request);
  return Dispatch(request, args);
}

DvAnswer PsDv::Dispatch(DvRequest request, DvArgs* args) {
  using enum DvRequest;
  // clang-format off
  switch (request) {
    // Opening needs both the record and its caps, which are dereferenced directly.
    case kOpen:            return Open(*static_cast<DvOpenArgs*>(args)->caps);
    case kPage:            return Call(*this, &PsDv::Page, args);
    case kClose:           return Close();
    case kClip:            return Call(*this, &PsDv::Clip, args);
    case kLine:            return Call(*this, &PsDv::Line, args);
    case kPoly:            return Call(*this, &PsDv::Poly, args);
    case kTilePattern:     return Call(*this, &PsDv::TilePattern, args);
    case kShade:           return Call(*this, &PsDv::Shade, args);
    case kFont:            return Call(*this, &PsDv::Font, args);
    case kText:            return Call(*this, &PsDv::Text, args);
    case kChar:            return Call(*this, &PsDv::Char, args);
    case kConvertText:     return Call(*this, &PsDv::ConvertText, args);
    case kTextData:        return Call(*this, &PsDv::TextData, args);
    case kCacheFont:       return Call(*this, &PsDv::CacheFont, args);
    case kBeginChar:       return Call(*this, &PsDv::BeginChar, args);
    case kEndChar:         return Call(*this, &PsDv::EndChar, args);
    case kGlyphMask:       return Call(*this, &PsDv::GlyphMask, args);
    case kImgStr:          return Call(*this, &PsDv::ImgStr, args);
    case kImgRow:          return Call(*this, &PsDv::ImgRow, args);
    case kImgEnd:          return ImgEnd();
    case kImageObject:     return Call(*this, &PsDv::ImageObject, args);
    case kCompressedImage: return Call(*this, &PsDv::CompressedImage, args);
    case kBeginXpcGroup:   return Call(*this, &PsDv::BeginGroup, args);
    case kEndXpcGroup:     return EndGroup();
    case kBeginSoftMask:   return Call(*this, &PsDv::BeginSoftMask, args);
    case kEndSoftMask:     return Call(*this, &PsDv::EndSoftMask, args);
    case kSetSoftMask:     return Call(*this, &PsDv::SetSoftMask, args);
    case kDiscardSoftMask: return Call(*this, &PsDv::DiscardSoftMask, args);
    case kComment:         return Call(*this, &PsDv::Comment, args);
    // A request without a case, such as kColor, ends here, so a new operation needs a case above
    // before a driver's override is called.
    default:               return DvAnswer::kRefused;
  }
  // clang-format on
}

}  // namespace veltrip
