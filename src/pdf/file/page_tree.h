// The page tree, which finds a page by going down from the root by the nodes' counts and reads only
// the nodes on the way, so that a document of a million pages costs little more than one of ten.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

class PdfPageTree {
 public:
  // Raises SyntaxError for a root without kids. A kid that cannot be read or is no page is stood in
  // for by a blank page, a node that loops or lies too deep is left out, and a count far above the
  // pages found becomes their number; each with a warning, when the pages around it are first
  // needed. A node that holds fewer pages than it claims moves the pages after it forward.
  explicit PdfPageTree(PdfDictionary& root);
  ~PdfPageTree();

  // The root's /Count, which may promise more pages than the tree has.
  int Count() const { return count_; }
  // Null for a page that the tree promises and does not have. The page stays loaded at least until
  // a few more pages have been found.
  PdfDictionary* Find(int index);
  // -1 for a dictionary that is no page of the tree. The page's /Parent chain leads to it.
  int IndexOf(const PdfDictionary& page);

  // Cuts the document short, or extends it with blank pages.
  void Resize(int count);

 private:
  struct Node;
  // A node on the way down, with the index of its first page.
  struct Step {
    std::shared_ptr<Node> node;
    int64_t start = 0;
  };
  using Path = std::vector<Step>;

  PdfDictionary* FindOnce(int64_t index);
  std::optional<int64_t> IndexOnce(std::span<const PdfDictionary* const> chain,
                                   const PdfDictionary& page);
  bool Extend(Path& path, int64_t within);
  void Descend(Path& path, int kid);
  void Mend(std::span<const Step> path);
  std::shared_ptr<Node> NodeOf(PdfDictionary& dictionary, int64_t span, int64_t start,
                               std::span<const Step> above, bool walk = false);
  void Count(const std::shared_ptr<Node>& node, int64_t start, std::span<const Step> above,
             bool walk = false);
  void ReadKid(Node& node, int64_t first_page, std::span<const Step> above);
  int64_t ClaimOf(const Node& node, int kid) const;
  void CheckPromise();
  void AppendBlankPage();

  PdfDictionary& root_;
  int count_ = 0;
  std::shared_ptr<Node> top_;
  std::vector<std::shared_ptr<Node>> recent_;   // the nodes last used, the latest last
  std::vector<std::shared_ptr<Node>> damaged_;  // those that warned, which must not warn again
  // The pages found in nodes that claim more; the node is held so that its address stays its own.
  std::unordered_map<const PdfDictionary*, std::pair<Ref<PdfDictionary>, int64_t>> found_in_;
  std::array<Ref<PdfDictionary>, 8> found_pages_;  // the latest at last_found_
  size_t last_found_ = 0;
  int last_index_ = -1;   // of the latest page found
  bool restart_ = false;  // a node was found to hold fewer pages than its parent counted on
};

}  // namespace veltrip
