// The procedures that decode a bitmap pixel by pixel: generic regions, arithmetic or MMR
// (T.88 6.2), and refinements of a reference bitmap (6.3). Each fills a bitmap that is white.
#pragma once

#include <array>
#include <vector>

#include "jbig2/bio.h"
#include "jbig2/jb2_bitmap.h"
#include "jbig2/jb2_mq.h"

namespace veltrip {

// Where an adaptive pixel lies, from the pixel being decoded.
struct Jb2Offset {
  int x = 0;
  int y = 0;

  friend bool operator==(Jb2Offset, Jb2Offset) = default;
};

class Jb2GenericCoder {
 public:
  // For template 0 to 3, with its adaptive pixels in their usual places.
  explicit Jb2GenericCoder(int template_number);

  void ReadAdaptivePixels(Bio& reader);
  void MoveFirstAdaptivePixel(Jb2Offset offset) { adaptive_[0] = offset; }
  // Goes on with the statistics of another coder.
  void AdoptContexts(const Jb2GenericCoder& other);

  // Pixels that are set in `skip`, a bitmap of the same size, are not coded. Rows after those that
  // the data holds stay white; those decoded from beyond its end are charged to `budget`, if any.
  void Decode(Jb2MQ& decoder, Jb2Bitmap& bitmap, bool typical_prediction = false,
              const Jb2Bitmap* skip = nullptr, Jb2Budget* budget = nullptr);

 private:
  template <int kTemplate>
  void DecodeRows(Jb2MQ& decoder, Jb2Bitmap& bitmap, bool typical_prediction, const Jb2Bitmap* skip,
                  Jb2Budget* budget);
  // Answers its work: a unit for each byte, and one for each pixel decoded one by one.
  template <int kTemplate, bool kUsual>
  int DecodeRow(Jb2MQ& decoder, Jb2Bitmap& bitmap, int y, const Jb2Bitmap* skip);

  int template_number_;
  std::array<Jb2Offset, 4> adaptive_;
  std::vector<Jb2Context> contexts_;
};

class Jb2RefinementCoder {
 public:
  // For template 0 or 1.
  explicit Jb2RefinementCoder(int template_number);

  void ReadAdaptivePixels(Bio& reader);
  void AdoptContexts(const Jb2RefinementCoder& other);

  // The reference's top left pixel lies at (dx, dy) of the bitmap. Rows after those that the data
  // holds stay white, as for generic regions.
  void Decode(Jb2MQ& decoder, Jb2Bitmap& bitmap, const Jb2Bitmap& reference, int64_t dx, int64_t dy,
              bool typical_prediction = false, Jb2Budget* budget = nullptr);

 private:
  void DecodeRow(Jb2MQ& decoder, Jb2Bitmap& bitmap, int y, const Jb2Bitmap& reference,
                 int64_t reference_x, int64_t reference_y, bool typical);

  int template_number_;
  std::array<Jb2Offset, 2> adaptive_{};  // in the bitmap, and in the reference
  std::vector<Jb2Context> contexts_;
};

// Leaves the reader behind the rows and the end-of-block code, if there is one. Rows that the data
// lacks stay white.
void Jb2_DecodeMMR(Bio& reader, Jb2Bitmap& bitmap);

}  // namespace veltrip
