// Sources and targets whose rows lie in a stream, BytesPerRow apart, and their JPEG forms.
#pragma once

#include <string>

#include "image/image.h"
#include "stream/ffs.h"

namespace veltrip {

class FFsJpeg;

class FFsImageSource : public ImageSource {
  GCO_CLASS(FFsImageSource, ImageSource);

 public:
  static constexpr SlotCounts kSlots{7, 11};

  static Ref<FFsImageSource> New(const ImageInfo& info, Ref<FFs> stream);
  FFsImageSource(const ImageInfo& info, Ref<FFs> stream);

  int ReadRows(uint8_t* rows, int count) override;
  FFs* GetStream() const { return stream_.get(); }
  // The object whose data the rows are, where that always gives the same rows; else null.
  Generic* GetOrigin() const { return origin_.get(); }
  void SetOrigin(Ref<Generic> origin) { origin_ = std::move(origin); }
  // Consumes the rows not yet read, so that the stream's owner can go on behind the image. Nothing
  // in the pipeline does this by itself.
  void SkipRest();

 protected:
  FFsImageSource() = default;  // for a subclass that calls SetInfo and SetStream later
  void SetStream(Ref<FFs> stream) { stream_ = std::move(stream); }

 private:
  static void FillTables(MethodTables& tables);

  Ref<FFs> stream_;
  Ref<Generic> origin_;
  int rows_read_ = 0;
};

class FFsImageTarget : public ImageTarget {
  GCO_CLASS(FFsImageTarget, ImageTarget);

 public:
  static Ref<FFsImageTarget> New(const ImageInfo& info, Ref<FFs> stream);
  FFsImageTarget(const ImageInfo& info, Ref<FFs> stream);

  int WriteRows(const uint8_t* rows, int count) override;
  // Close it to learn whether the last bytes could be written.
  FFs* GetStream() const { return stream_.get(); }

 private:
  Ref<FFs> stream_;
};

// Eight bits deep, without a colour space.
class JpegImageSource final : public FFsImageSource {
  GCO_CLASS(JpegImageSource, FFsImageSource);

 public:
  // Null when the file cannot be opened.
  static Ref<JpegImageSource> Open(const std::string& path);
  static Ref<JpegImageSource> FromStream(Ref<FFsJpeg> decoder);
  using FFsImageSource::FFsImageSource;
};

class JpegImageTarget final : public FFsImageTarget {
  GCO_CLASS(JpegImageTarget, FFsImageTarget);

 public:
  // Null when the file cannot be created. Raises RangeCheck unless the pixels are 1, 3 or 4 bytes.
  static Ref<JpegImageTarget> Create(const ImageInfo& info, const std::string& path);
  static Ref<JpegImageTarget> FromStream(Ref<FFsJpeg> encoder);
  using FFsImageTarget::FFsImageTarget;
};

}  // namespace veltrip
