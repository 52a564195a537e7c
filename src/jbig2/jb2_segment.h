// What the segments of JBIG2 data leave for later ones, and what the decoding of one segment needs.
#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "jbig2/jb2_generic.h"
#include "jbig2/jb2_huffman.h"

namespace veltrip {

struct Jb2SegmentInput;

using Jb2Symbols = std::vector<std::shared_ptr<const Jb2Bitmap>>;

struct Jb2SymDict {
  static Jb2SymDict FromSegment(Jb2SegmentInput& input);

  Jb2Symbols symbols;
  // Their statistics, when the dictionary keeps them for another.
  std::optional<Jb2GenericCoder> generic;
  std::optional<Jb2RefinementCoder> refinement;
};

struct Jb2PatDict {
  static Jb2PatDict FromSegment(Jb2SegmentInput& input);

  std::vector<Jb2Bitmap> patterns;  // at least one, all of one size
};

using Jb2Segment = std::variant<Jb2SymDict, Jb2PatDict, Jb2Huffman, Jb2Bitmap>;

struct Jb2SegmentInput {
  Bio reader;                               // over the segment's data alone
  std::vector<const Jb2Segment*> referred;  // without those that are missing
  Jb2Budget& budget;

  template <typename Kind>
  std::vector<const Kind*> Referred() const {
    std::vector<const Kind*> found;
    for (const Jb2Segment* segment : referred)
      if (const Kind* match = std::get_if<Kind>(segment)) found.push_back(match);
    return found;
  }

  // Those of all dictionaries referred to, in order.
  Jb2Symbols ReferredSymbols() const;
};

}  // namespace veltrip
