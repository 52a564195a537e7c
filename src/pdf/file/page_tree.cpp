#include "pdf/file/page_tree.h"

#include <algorithm>

#include "pdf/file/pdf_page.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr int kMaxTreeDepth = 1023;
// A host visits every page that is promised, so a promise of many more than there are is not kept.
constexpr int kMaxMissingPages = 10000;
// Nodes besides the root and the damaged ones; more than the levels of any tree that is met.
constexpr size_t kNodesKept = 32;
// A page whose /Parent chain does not lead to it is sought page by page, in a tree this small.
constexpr int kMaxPagesSought = 1 << 16;
constexpr int kKidsReadAtOnce = 1024;

enum class KidType { kPage, kNode, kNeither };

KidType TypeOf(PdfDictionary& kid) {
  const std::string_view type = kid.GetName("/Type");
  if (EqualsIgnoreCase(type, "/Page")) return KidType::kPage;
  if (!type.empty() && type != "/Pages") return KidType::kNeither;
  return kid.GetArray("/Kids") ? KidType::kNode : KidType::kPage;
}

// Whether an element of a /Kids array is the page.
bool Lists(PdfItem* element, const PdfDictionary& page) {
  if (element && element->AsIndirect()) {
    return page.GetObjNum() != 0 && element->GetObjNum() == page.GetObjNum();
  }
  return element == &page;
}

}  // namespace

enum class PdfKidKind : uint8_t { kPage, kNode, kStandIn, kLeftOut };

// A node of the tree, and what its kids give: a kid is read when a page at or after it is sought.
struct PdfPageTree::Node {
  Ref<PdfDictionary> dictionary;
  Ref<PdfArray> kids;
  int64_t span = 0;  // the most pages that the node may give, as its parent counts on
  int depth = 0;
  bool warned = false;
  bool walked = false;  // each node below was counted by its pages
  // Of each kid read: what it is, what it claims to give (1 for a page, its /Count for a node), and
  // for a node or a stand-in the dictionary.
  std::vector<PdfKidKind> kinds;
  std::vector<int64_t> claims;
  std::vector<Ref<PdfDictionary>> held;
  std::vector<int64_t> ends;  // the pages that the kids up to each give, at most the span

  int64_t Found() const { return ends.empty() ? 0 : ends.back(); }
  int64_t Before(int kid) const { return kid > 0 ? ends[kid - 1] : 0; }
};

PdfPageTree::PdfPageTree(PdfDictionary& root) : root_(root), count_(root.GetInt("/Count", 0)) {
  if (count_ < 0) ERR_Raise(PdfException::RangeCheck);
  top_ = std::make_shared<Node>();
  top_->dictionary = &root;
  top_->kids = root.GetArray("/Kids");
  if (!top_->kids) ERR_Raise(PdfException::SyntaxError);
  top_->span = count_;
  // The kids of a small root are read at once, so that a count far above them is known.
  if (top_->kids->Count() <= kKidsReadAtOnce) {
    Path path = {{top_, 0}};
    Extend(path, count_);
  }
  CheckPromise();
}

PdfPageTree::~PdfPageTree() = default;

PdfDictionary* PdfPageTree::Find(int index) {
  if (index == last_index_) return found_pages_[last_found_].get();  // a page is asked for often
  PdfDictionary* page = nullptr;
  do {
    restart_ = false;
    page = index >= 0 && index < count_ ? FindOnce(index) : nullptr;
  } while (restart_);
  last_found_ = (last_found_ + 1) % found_pages_.size();
  found_pages_[last_found_] = page;
  last_index_ = index;
  return page;
}

PdfDictionary* PdfPageTree::FindOnce(int64_t index) {
  Path path = {{top_, 0}};
  for (int64_t within = index;;) {
    if (!Extend(path, within)) return nullptr;
    const Node& node = *path.back().node;
    if (within >= node.Found()) return nullptr;
    const int kid =
        static_cast<int>(std::ranges::upper_bound(node.ends, within) - node.ends.begin());
    switch (node.kinds[kid]) {
      case PdfKidKind::kPage:
        return UnlessDamaged([&] { return node.kids->GetDictionary(kid); });
      case PdfKidKind::kStandIn:
        return node.held[kid].get();
      case PdfKidKind::kNode:
        within -= node.Before(kid);
        Descend(path, kid);
        break;
      case PdfKidKind::kLeftOut:  // gives no page, so it is never chosen
        return nullptr;
    }
  }
}

int PdfPageTree::IndexOf(const PdfDictionary& page) {
  std::vector<const PdfDictionary*> chain;  // the nodes between the root and the page
  bool reached = false;
  for (const PdfDictionary* at = &page; !reached && chain.size() <= kMaxTreeDepth;) {
    at = UnlessDamaged([&] { return const_cast<PdfDictionary*>(at)->GetRefDictionary("/Parent"); });
    if (!at) break;
    reached = at == &root_;
    if (!reached) chain.push_back(at);
  }
  std::optional<int64_t> index;
  if (reached) {
    std::ranges::reverse(chain);
    do {
      restart_ = false;
      index = IndexOnce(chain, page);
    } while (restart_);
  }
  const auto is_page = [&] {
    return UnlessDamaged(
        [&] { return TypeOf(const_cast<PdfDictionary&>(page)) == KidType::kPage; });
  };
  if (!index && count_ <= kMaxPagesSought && is_page()) {
    for (int i = 0; i < count_ && !index; ++i) {
      if (Find(i) == &page) index = i;
    }
  }
  return index && *index < count_ ? static_cast<int>(*index) : -1;
}

std::optional<int64_t> PdfPageTree::IndexOnce(std::span<const PdfDictionary* const> chain,
                                              const PdfDictionary& page) {
  Path path = {{top_, 0}};
  for (size_t level = 0;; ++level) {
    const Node& node = *path.back().node;
    const bool last = level == chain.size();
    const auto gives_it = [&](int i) {
      if (node.ends[i] == node.Before(i)) return false;
      if (last) return node.kinds[i] == PdfKidKind::kPage && Lists(node.kids->GetRaw(i), page);
      return node.kinds[i] == PdfKidKind::kNode && node.held[i].get() == chain[level];
    };
    int kid = 0;
    for (;; ++kid) {
      if (kid == std::ssize(node.ends)) {
        const int64_t found = node.Found();
        if (!Extend(path, found) || node.Found() == found) return std::nullopt;
      }
      if (gives_it(kid)) break;
    }
    if (last) return path.back().start + node.Before(kid);
    Descend(path, kid);
  }
}

// Reads the kids of the last node on the way until they give more than `within` pages, or all
// that they give. When the node then gives fewer pages than its parent counted on, the counts
// above are mended and false answered: the way must be sought again.
bool PdfPageTree::Extend(Path& path, int64_t within) {
  const Step& step = path.back();
  Node& node = *step.node;
  const std::span<const Step> above = std::span(path).first(path.size() - 1);
  while (node.Found() <= within && node.Found() < node.span && !node.walked &&
         std::ssize(node.kinds) < node.kids->Count()) {
    const int kid = static_cast<int>(node.kinds.size());
    ReadKid(node, step.start + node.Found(), above);
    const int64_t claim = ClaimOf(node, kid);
    const int64_t gives = std::min(claim, node.span - node.Found());
    node.ends.push_back(node.Found() + gives);
    const bool more = std::ssize(node.kinds) < node.kids->Count();
    if (gives < claim || (node.Found() == node.span && more)) Count(step.node, step.start, above);
  }
  if (step.node != top_ && node.warned &&
      std::ranges::find(damaged_, step.node) == damaged_.end()) {
    damaged_.push_back(step.node);
  }
  const bool exhausted = node.walked || std::ssize(node.kinds) == node.kids->Count();
  if (node.Found() > within || node.Found() >= node.span || !exhausted) return true;
  if (path.size() == 1) {
    CheckPromise();
    return true;
  }
  found_in_[node.dictionary.get()] = {node.dictionary, node.Found()};
  Mend(std::span(path).first(path.size() - 1));
  restart_ = true;
  return false;
}

void PdfPageTree::Descend(Path& path, int kid) {
  const Step& step = path.back();
  const int64_t start = step.start + step.node->Before(kid);
  const int64_t span = step.node->ends[kid] - step.node->Before(kid);
  std::shared_ptr<Node> node = NodeOf(*step.node->held[kid], span, start, path);
  path.push_back({std::move(node), start});
}

// Counts the nodes on the way again, from the lowest up, while each has given all its pages and
// fewer than it may.
void PdfPageTree::Mend(std::span<const Step> path) {
  last_index_ = -1;
  for (size_t level = path.size(); level-- > 0;) {
    const std::shared_ptr<Node>& node = path[level].node;
    Count(node, path[level].start, path.first(level));
    if (level == 0) return CheckPromise();
    const bool exhausted = node->walked || std::ssize(node->kinds) == node->kids->Count();
    if (node->Found() >= node->span || !exhausted) return;
    found_in_[node->dictionary.get()] = {node->dictionary, node->Found()};
  }
}

std::shared_ptr<PdfPageTree::Node> PdfPageTree::NodeOf(PdfDictionary& dictionary, int64_t span,
                                                       int64_t start, std::span<const Step> above,
                                                       bool walk) {
  const int depth = above.back().node->depth + 1;
  const auto same = [&](const std::shared_ptr<Node>& node) {
    return node->dictionary.get() == &dictionary && node->depth == depth;
  };
  std::shared_ptr<Node> node;
  if (const auto found = std::ranges::find_if(damaged_, same); found != damaged_.end()) {
    node = *found;
  } else if (const auto used = std::find_if(recent_.rbegin(), recent_.rend(), same);
             used != recent_.rend()) {
    node = *used;
    recent_.erase(std::next(used).base());
  }
  if (!node) {
    node = std::make_shared<Node>();
    node->dictionary = &dictionary;
    node->kids = dictionary.GetArray("/Kids");
    node->depth = depth;
    node->span = -1;
  }
  if (node->span != span || (walk && !node->walked)) {
    node->span = span;
    Count(node, start, above, walk);
  }
  if (node->warned) {
    if (std::ranges::find(damaged_, node) == damaged_.end()) damaged_.push_back(node);
  } else {
    recent_.push_back(node);
    if (recent_.size() > kNodesKept) recent_.erase(recent_.begin());
  }
  return node;
}

// Counts what the kids read so far give, as far as the node may give. Where that stops short of
// the kids, some count is wrong, and the node is walked: each of its kids is read, and each node
// below it counted by the pages that it holds, as far as it may give, rather than by its claim.
void PdfPageTree::Count(const std::shared_ptr<Node>& node, int64_t start,
                        std::span<const Step> above, bool walk) {
  node->ends.clear();
  Path below;
  if (walk) {
    below.assign(above.begin(), above.end());
    below.push_back({node, start});
  }
  bool cut = false;
  int64_t total = 0;
  int kid = 0;
  for (; kid < node->kids->Count() && total < node->span; ++kid) {
    if (kid == std::ssize(node->kinds)) {
      if (!walk) break;
      ReadKid(*node, start + total, above);
    }
    int64_t gives = std::min(ClaimOf(*node, kid), node->span - total);
    cut |= gives < ClaimOf(*node, kid);
    if (walk && node->kinds[kid] == PdfKidKind::kNode) {
      PdfDictionary& dictionary = *node->held[kid];
      const int64_t found = NodeOf(dictionary, gives, start + total, below, true)->Found();
      if (found < gives) found_in_[&dictionary] = {&dictionary, found};
      gives = found;
    }
    total += gives;
    node->ends.push_back(total);
  }
  node->walked = walk;
  cut |= total == node->span && kid < node->kids->Count();
  if (!walk && cut) Count(node, start, above, true);
}

// A kid that cannot be read, or is neither a page nor a node, stands in for a blank page; a node
// met on the way down (a loop) or too deep is left out.
void PdfPageTree::ReadKid(Node& node, int64_t first_page, std::span<const Step> above) {
  const int kid_index = static_cast<int>(node.kinds.size());
  Ref<PdfDictionary> kid;
  KidType type = KidType::kNeither;
  const std::optional<ErrorRecord> damage = DamageIn([&] {
    kid = node.kids->GetDictionary(kid_index);
    if (kid) type = TypeOf(*kid);
  });
  const auto loops = [&] {
    const PdfArray* kids = kid->GetArray("/Kids");
    const auto lists_them = [kids](const Step& step) { return step.node->kids.get() == kids; };
    return kids == node.kids.get() || std::ranges::any_of(above, lists_them) ||
           std::ranges::any_of(
               node.held, [&](const Ref<PdfDictionary>& held) { return held.get() == kid.get(); });
  };
  PdfKidKind kind = PdfKidKind::kPage;
  int64_t claim = 1;
  if (damage || type == KidType::kNeither) {
    rt_Warningf("%s page %d", kid || damage ? "damaged" : "missing", SaturateCast<int>(first_page));
    kid = PDF_ParseString(root_.GetStore(), nullptr, "<</Type /Page /CropBox [0 0 72 72]>>")
              ->AsDictionary();
    kind = PdfKidKind::kStandIn;
    node.warned = true;
  } else if (type == KidType::kPage) {
    kid = nullptr;
  } else if (node.depth == kMaxTreeDepth || loops()) {
    rt_Warningf(
        "a page tree node that lies too deep, or lists itself or a node above it, is left out");
    kid = nullptr;
    kind = PdfKidKind::kLeftOut;
    claim = 0;
    node.warned = true;
  } else {
    kind = PdfKidKind::kNode;
    claim = std::max(kid->GetInt("/Count", 0), 0);
  }
  node.kinds.push_back(kind);
  node.claims.push_back(claim);
  node.held.push_back(std::move(kid));
}

int64_t PdfPageTree::ClaimOf(const Node& node, int kid) const {
  if (node.kinds[kid] == PdfKidKind::kNode) {
    const auto found = found_in_.find(node.held[kid].get());
    if (found != found_in_.end()) return found->second.second;
  }
  return node.claims[kid];
}

void PdfPageTree::CheckPromise() {
  if (!top_->walked && std::ssize(top_->kinds) < top_->kids->Count()) return;  // not all known
  const int64_t found = top_->Found();
  if (count_ - found <= kMaxMissingPages) return;
  rt_Warningf("the page tree promises %d pages and holds %d", count_, static_cast<int>(found));
  count_ = static_cast<int>(found);
  last_index_ = -1;
}

void PdfPageTree::Resize(int count) {
  for (int i = 0; i < count_; ++i) Find(i);  // so that the counts of all nodes are known
  for (int64_t found = top_->Found(); found < count; ++found) AppendBlankPage();
  count_ = count;
  root_.PutInt("/Count", count);
  top_->span = std::max<int64_t>(top_->span, count);
  Count(top_, 0, {});
  last_index_ = -1;
}

void PdfPageTree::AppendBlankPage() {
  PdfDictionary* page = PdfPage::NewBlank(*root_.GetDoc())->GetDictionary();
  if (root_.GetObjNum() != 0) page->PutRef("/Parent", root_);
  top_->kids->Append(page);
}

}  // namespace veltrip
