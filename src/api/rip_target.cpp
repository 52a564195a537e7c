/*
 * Builds and replaces the pixel buffer behind a target, and sets up renderers over it. A
 * description is checked before any raster is made, and the document's device must leave the
 * target before its buffer changes. From then on the buffer itself, not the description that the
 * host can still write to, decides the raster's shape.
 */
#include "api/rip_target.h"

#include <string_view>

#include "api/rip_document.h"
#include "image/image_file.h"

using namespace veltrip;

namespace {

// Only these fields of a host's description count.
ImageInfo RasterInfo(const ImageInfo& given) {
  ImageInfo info =
      MakeImageInfo(given.Width, given.Height, given.NComponents, given.BitsPerComponent);
  info.BytesPerRow = given.BytesPerRow;
  info.RowAlign = given.RowAlign;
  info.ColorSpace = given.ColorSpace;
  return info;
}

// One component is not a colour, so 5 components need a colour space of 4. Without a space, the
// number of colours must itself match a device model.
bool CanBeDrawnInto(const ImageInfo& info) {
  const auto usable = [](int32_t length) { return length > 0 && length <= kMaxPixelCoordinate; };
  if (!usable(info.Width) || !usable(info.Height)) return false;
  if (info.BitsPerComponent != 8 && info.BitsPerComponent != 16) return false;
  if (info.NComponents < 2 || info.NComponents > kImageMaxComponents) return false;
  const int colors = info.NComponents - 1;
  if (!info.ColorSpace) return DeviceModelOf(colors) != ColorModel::kUnknown;
  const Clr* space = Cast<Clr>(FromHeader(info.ColorSpace));
  return space && space->GetNComponents() == colors;
}

std::string_view FileTag(const TargetSpec& spec) {
  if (spec.Info.NComponents == 3) return "RGB ";
  if (spec.Info.NComponents == 5) return "CMY5";
  return spec.TagRGBA ? "RGBA" : "CMYK";
}

// The host's own buffer comes first, and then neither the file name nor the rest of the raster
// description is used. A file-backed raster without a name is refused.
Ref<ImageBuffer> MakeBuffer(const char* file_name, const TargetSpec& spec) {
  if (spec.Buffer) {
    ImageBuffer* buffer = Cast<ImageBuffer>(FromHeader(spec.Buffer));
    return buffer && CanBeDrawnInto(buffer->GetInfo()) ? buffer : nullptr;
  }
  if (!CanBeDrawnInto(spec.Info)) return nullptr;
  if (!spec.FileBacked) return ImageBuffer::New(RasterInfo(spec.Info));
  return file_name ? ImageFile::Create(file_name, RasterInfo(spec.Info), FileTag(spec)) : nullptr;
}

}  // namespace

RipTarget::RipTarget(RipDocument& document) : document_(&document) { document.AddTarget(*this); }

RipTarget::~RipTarget() {
  if (document_) document_->RemoveTarget(*this);
}

std::unique_ptr<RipTarget> RipTarget::Create(RipDocument& document, const char* file_name,
                                             const TargetSpec& spec) {
  std::unique_ptr<RipTarget> target(new RipTarget(document));
  if (!target->Respecify(file_name, spec)) return nullptr;
  return target;
}

bool RipTarget::Respecify(const char* file_name, const TargetSpec& spec) {
  if (!document_ || spec.XResolution == 0 || spec.YResolution == 0) return false;
  // An open device draws through a renderer built over the old buffer, so it has to close before
  // that buffer is released.
  document_->LeaveTarget(*this);
  spec_ = spec;
  // Copies out of the host's reach, so that a later write to the spec cannot undo the zero test
  // above.
  x_resolution_ = spec.XResolution;
  y_resolution_ = spec.YResolution;
  color_space_ = FromHeader(spec.Info.ColorSpace);
  // The old pixels go first, so that two rasters are never held at once.
  const Ref<Generic> hosts_buffer = FromHeader(spec.Buffer);
  // The reference just taken keeps the host's buffer alive if it is the very one released here.
  buffer_ = nullptr;
  buffer_ = MakeBuffer(file_name, spec_);
  if (!buffer_) return false;
  document_->WatchProgress(spec_);
  return true;
}

TargetSpec RipTarget::TrueSpec() const {
  TargetSpec spec = spec_;
  spec.Info = buffer_->GetInfo();
  spec.XResolution = x_resolution_;
  spec.YResolution = y_resolution_;
  return spec;
}

ColorModel RipTarget::Model() const {
  const Clr* space = buffer_->GetColorSpace();
  return space ? static_cast<ColorModel>(space->GetType())
               : DeviceModelOf(buffer_->NComponents() - 1);
}

Ref<PsDvTk> RipTarget::NewDriver(DvContext& context) const {
  Ref<PsDvTk> driver = PsDvTk::New(context, *buffer_, x_resolution_, y_resolution_);
  // These settings come from the spec as it stands now, so what the host has written since the
  // last driver was made takes effect here.
  driver->SetOptions(spec_.Options);
  driver->SetOverprintMode(spec_.SimulateOverprint != 0);
  driver->SetAlphaMode(spec_.Transparent != 0, spec_.Flattened != 0);
  driver->SetTextCallback(spec_.TextCallback, spec_.TextCallbackData);
  return driver;
}

void RipTarget::EraseWith(PsDv& driver) const {
  if (spec_.Transparent) {
    driver.EraseClear();
  } else {
    driver.EraseWhite();
  }
}

// Only the renderer knows what white is in each model, so a target that has none borrows one.
void RipTarget::Erase() {
  if (PsDv* driver = document_ ? document_->DriverOf(*this) : nullptr) return EraseWith(*driver);
  DvContext context;
  const Ref<PsDvTk> driver = NewDriver(context);
  DvOpenArgs open;
  open.caps = &context.caps;
  // The borrowed renderer has to be opened before it can erase. The context is declared first and
  // so outlives this reference to the driver.
  context.Send(DvRequest::kOpen, open);
  EraseWith(*driver);
}
