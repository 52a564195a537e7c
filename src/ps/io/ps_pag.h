// The page index of a PostScript document that keeps to the structuring conventions: how many
// pages it has, their boxes, and the bytes that each needs in order to run by itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/rect.h"
#include "stream/ffs_mask.h"

namespace veltrip {

// Pages count from 1.
class PsPag final : public Generic {
  GCO_CLASS(PsPag, Generic);

 public:
  // Null when the stream cannot seek, or its comments do not add up. The stream is not kept, and
  // its position is undefined afterwards.
  static Ref<PsPag> New(FFs& stream);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // The prolog and set-up, the resources of earlier pages, the page itself and the trailer.
  // None for a page that is not there.
  std::vector<FFsMask::Segment> Ranges(int page) const;
  std::optional<GxRect> DocumentBox() const;
  // The page's own box, else the default for all pages, else the document's.
  std::optional<GxRect> PageBox(int page) const;

 private:
  enum class Kind : uint8_t;

  // A comment, which stands for the bytes from its line up to the next item.
  struct Item {
    int64_t offset = 0;
    Kind kind{};
    std::string argument;
  };

  // Indices into `items_`.
  struct Range {
    size_t begin = 0;
    size_t end = 0;
  };

  void CollectItems(FFs& stream);
  bool HideEmbeddedDocuments();
  bool FindPages();
  void SplitPages(size_t start);
  bool MatchesItsHeader() const;
  size_t Find(Kind kind, size_t from = 0) const;
  const Item* FindLast(Kind kind, Range range) const;
  std::optional<GxRect> LastBox(Kind kind, Range range) const;

  std::vector<Item> items_;
  int64_t length_ = 0;
  std::vector<Range> pages_;
};

}  // namespace veltrip
