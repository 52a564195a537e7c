/*
 * Stores incoming rows in an ImageBuffer, and picks the orientation they need. WriteRows numbers
 * the rows and hands them one by one to the virtual StoreRow, which decides where a row lands: as
 * it is, mirrored, or as a column. ImageBuffer_OrthoQuad derives an orientation from device
 * corners, and ImageBuffer_NewTarget turns an orientation into a target with its buffer.
 */
#include "image/buffer_target.h"

#include <algorithm>

#include "geometry/rect.h"
#include "image/packed_samples.h"

namespace veltrip {

ImageBufferTarget::ImageBufferTarget(ImageBuffer& buffer)
    : ImageBufferTarget(buffer, buffer.GetInfo()) {}

ImageBufferTarget::ImageBufferTarget(ImageBuffer& buffer, const ImageInfo& rows_info)
    : ImageTarget(rows_info), buffer_(&buffer) {}

int ImageBufferTarget::WriteRows(const uint8_t* rows, int count) {
  // Rows beyond the height are refused, so a full target returns 0, and so does a negative count.
  count = std::clamp(count, 0, Height() - rows_written_);
  for (int i = 0; i < count; ++i) StoreRow(rows + i * RowSize(), rows_written_++);
  return count;
}

void ImageBufferTarget::StoreRow(const uint8_t* row, int index) {
  std::copy_n(row, RowSize(), buffer_->Row(index));
}

MirrorImageBufferTarget::MirrorImageBufferTarget(ImageBuffer& buffer, bool hmirror, bool vmirror)
    : ImageBufferTarget(buffer), hmirror_(hmirror), vmirror_(vmirror) {}

void MirrorImageBufferTarget::StoreRow(const uint8_t* row, int index) {
  if (vmirror_) index = Height() - 1 - index;
  if (!hmirror_) return ImageBufferTarget::StoreRow(row, index);
  MirrorRow(row, GetBuffer()->Row(index), Width(), NComponents(), BitsPerComponent());
}

// The target describes the incoming rows, so its width is the buffer's height and its height the
// buffer's width. upward_ is computed from from_left_, which must stay declared before it.
RotImageBufferTarget::RotImageBufferTarget(ImageBuffer& buffer, bool anticlockwise, bool vmirror)
    : ImageBufferTarget(buffer, Transposed(buffer.GetInfo())),
      from_left_(anticlockwise != (buffer.GetInfo().Flipped == 1)),
      upward_(from_left_ != vmirror) {}

void RotImageBufferTarget::StoreRow(const uint8_t* row, int index) {
  const int column = from_left_ ? index : Height() - 1 - index;
  const int length = Width();
  const int components = NComponents();
  const int bits = BitsPerComponent();
  for (int x = 0; x < length; ++x) {
    // Turning anticlockwise without a flip or mirror, pixel 0 of the first row goes to the bottom
    // of column 0, and the last pixel to its top.
    CopyPixel(row, x, GetBuffer()->Row(upward_ ? length - 1 - x : x), column, components, bits);
  }
}

Ref<ImageBufferTarget> ImageBuffer_NewTarget(const ImageInfo& rows_info,
                                             ImageOrientation orientation,
                                             std::span<uint8_t> memory) {
  const ImageInfo info = orientation.angle == 0 ? rows_info : Transposed(rows_info);
  const Ref<ImageBuffer> buffer =
      memory.empty() ? ImageBuffer::New(info) : ImageBuffer::Over(info, memory);
  if (orientation.angle != 0) {
    return Make<RotImageBufferTarget>(*buffer, orientation.angle > 0, orientation.vmirror);
  }
  if (orientation.hmirror || orientation.vmirror) {
    return Make<MirrorImageBufferTarget>(*buffer, orientation.hmirror, orientation.vmirror);
  }
  return Make<ImageBufferTarget>(*buffer);
}

std::optional<ImageOrientation> ImageBuffer_OrthoQuad(std::array<GxIPt, 4>& quad, bool y_upward) {
  constexpr int kQuarterTurn = 90;
  const GxIPt start = quad[0];
  const GxIPt row_end = quad[1];
  const GxIPt last_row = quad[2];
  ImageOrientation orientation;
  if (start.y == row_end.y && start.x == last_row.x) {
    orientation.hmirror = row_end.x < start.x;
    orientation.vmirror = (last_row.y > start.y) == y_upward;
  } else if (start.x == row_end.x && start.y == last_row.y) {
    // With y downward, a first row from (0,0) to (0,5) and a last row starting at (10,0) do not go
    // left. That gives 90 and vmirror, which in an unflipped buffer fills columns from the left
    // and downward.
    const bool rows_go_left = start.x >= last_row.x;
    orientation.vmirror = ((row_end.y > start.y) == rows_go_left) == y_upward;
    orientation.angle = rows_go_left == y_upward ? kQuarterTurn : -kQuarterTurn;
  } else {
    return std::nullopt;
  }
  // Three corners already span both extents. The quad is rewritten only here, so it is unchanged
  // when nullopt is returned.
  const GxIRect box = GxIRect::BBox(std::span(quad).first(3));
  quad = {{{box.x0, box.y0}, {box.x1, box.y0}, {box.x0, box.y1}, {box.x1, box.y1}}};
  return orientation;
}

}  // namespace veltrip
