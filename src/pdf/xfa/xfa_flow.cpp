/*
 * Breaks the page subforms of the root where a block no longer fits the height, and writes the
 * computed places into the attributes. PageFlow descends from PlaceSubform through FlowChildren
 * and PlaceChild to PlaceBlock, which decides whether a block still fits. An overflow travels back
 * up, and the containers around it move their remaining children into a sibling placed right after
 * them, up to the page itself. XFA_FlowPages then meets that sibling as the next page and lays it
 * out afresh.
 */
#include "pdf/xfa/xfa_flow.h"

#include <vector>

#include "pdf/xfa/xfa_element.h"
#include "runtime/text.h"
#include "xml/xml.h"

namespace veltrip {
namespace {

constexpr size_t kMaxColumns = 100;
constexpr double kFitTolerance = 0.01;

bool IsCell(const XmlNode& node) { return XFA_IsNamed(node, "field") || XFA_IsNamed(node, "draw"); }

bool IsRow(const XmlNode& node) {
  return XFA_IsNamed(node, "subform") && EqualsIgnoreCase(XFA_Attribute(&node, "layout"), "row");
}

// Only subforms that flow reach this; they split unless told to stay whole.
bool MaySplit(XmlNode& subform) {
  const std::string_view intact = XFA_Attribute(XFA_Child(&subform, "keep"), "intact");
  return intact != "contentArea" && intact != "pageArea";
}

std::vector<double> ReadColumnWidths(const XmlNode& table) {
  std::vector<double> widths;
  std::string_view list = XFA_Attribute(&table, "columnWidths");
  while (!list.empty() && widths.size() < kMaxColumns) {
    // Pieces that are not a length are dropped, so the widths after them move up; "1in 20mm" gives
    // 72 and about 56.69.
    if (const auto width = XFA_ParseMeasurement(TakeUntil(list, ' '))) widths.push_back(*width);
  }
  return widths;
}

double RowHeight(const XmlNode& row) {
  double height = 0;
  for (const XmlNode* cell = row.GetFirstChild(); cell; cell = cell->GetNext()) {
    if (!IsCell(*cell)) continue;
    const double own = XFA_Measurement(cell, "h");
    // A height of 0 counts as missing, so minH steps in: a cell with h 20 beside one with just
    // minH 30 makes a row of 30.
    height = std::max(height, own != 0 ? own : XFA_Measurement(cell, "minH"));
  }
  return height;
}

// Answers the row's height.
double PlaceCells(XmlNode& row, std::span<const double> widths) {
  const double height = RowHeight(row);
  double x = 0;
  for (XmlNode* cell = row.GetFirstChild(); cell && !widths.empty(); cell = cell->GetNext()) {
    if (!IsCell(*cell)) continue;
    XFA_SetMeasurement(*cell, "x", x);
    XFA_SetMeasurement(*cell, "w", widths.front());
    if (height != 0) XFA_SetMeasurement(*cell, "h", height);
    x += widths.front();
    widths = widths.subspan(1);
  }
  XFA_SetMeasurement(row, "h", height);
  return height;
}

// Lays out one page subform. What does not fit moves into a copy of it, the next page.
class PageFlow {
 public:
  explicit PageFlow(double content_height) : content_height_(content_height) {}

  void Run(XmlNode& page) { PlaceSubform(page, {0, 0}, content_height_, /*may_split=*/true); }

 private:
  struct Placed {
    double height = 0;
    bool overflows = false;  // it must move to the next page as a whole
    bool was_split = false;  // its next sibling holds the rest, and starts the next page
  };

  Placed PlaceSubform(XmlNode& subform, GxPoint at, double room, bool may_split);
  Placed FlowChildren(XmlNode& container, double room, bool may_split);
  std::optional<Placed> PlaceChild(XmlNode& child, std::span<const double> columns, GxPoint at,
                                   double room, bool may_split);
  Placed PlaceBlock(const XmlNode& block, double height, double room);
  void Split(XmlNode& container, XmlNode& first_moved);
  static Ref<XmlNode> CopyLeader(XmlNode& container);

  double content_height_ = 0;
  bool page_has_content_ = false;  // until then nothing overflows, so that every page takes some
};

// A repeated leader is marked, so that it does not count as the page's content.
constexpr std::string_view kLeaderMark = "isOverflowLeader";

PageFlow::Placed PageFlow::PlaceSubform(XmlNode& subform, GxPoint at, double room, bool may_split) {
  XFA_SetMeasurement(subform, "x", at.x);
  XFA_SetMeasurement(subform, "y", at.y);
  const XfaLayout layout = XFA_ReadLayout(subform);
  if (layout == XfaLayout::kPosition || layout == XfaLayout::kRow) {
    return PlaceBlock(subform, XFA_Measurement(&subform, "h"), room);
  }
  if (may_split && MaySplit(subform)) return FlowChildren(subform, room, true);
  // Flowing the children sets page_has_content_, which would make this subform look like a later
  // block on the page. Restoring the flag lets PlaceBlock judge it by what stood before it, so one
  // that comes first stays even when it is too tall.
  const bool had_content = page_has_content_;
  const double height = FlowChildren(subform, room, false).height;
  page_has_content_ = had_content;
  return PlaceBlock(subform, height, room);
}

PageFlow::Placed PageFlow::FlowChildren(XmlNode& container, double room, bool may_split) {
  const XfaMargin margin = XFA_ReadMargin(&container);
  const bool is_table = XFA_ReadLayout(container) == XfaLayout::kTable;
  const std::vector<double> columns =
      is_table ? ReadColumnWidths(container) : std::vector<double>();
  // Both margins are counted from the start, so room for the bottom one is kept free. With margins
  // of 10 and 10 the first child goes to y 10; after a child of 50 the height is 70 and the next y
  // is 60.
  Placed result = {.height = margin.top + margin.bottom};
  bool has_children = false;
  for (XmlNode* child = container.GetFirstChild(); child; child = child->GetNext()) {
    if (is_table && !IsRow(*child)) continue;
    const GxPoint at = {margin.left, result.height - margin.bottom};
    const auto placed = PlaceChild(*child, columns, at, room - result.height, may_split);
    if (!placed) continue;
    const bool overflows = placed->overflows && may_split;
    // When the first child that takes room does not fit, the container moves as a whole instead of
    // leaving an empty shell behind.
    if (overflows && !has_children) return {.overflows = true};
    if (!overflows) result.height += placed->height;
    has_children = true;
    if (overflows || placed->was_split) {
      // A child that was split has its rest right behind it, put there by the inner Split, so
      // GetNext() is not null here.
      Split(container, overflows ? *child : *child->GetNext());
      result.was_split = true;
      break;
    }
  }
  XFA_SetMeasurement(container, "h", result.height);
  return result;
}

// Nothing for a child that takes no room.
std::optional<PageFlow::Placed> PageFlow::PlaceChild(XmlNode& child,
                                                     std::span<const double> columns, GxPoint at,
                                                     double room, bool may_split) {
  const bool is_table_row = IsRow(child) && XFA_ReadLayout(*child.GetParent()) == XfaLayout::kTable;
  if (!is_table_row && XFA_IsNamed(child, "subform")) {
    return PlaceSubform(child, at, room, may_split && !child.FindAttribute(kLeaderMark));
  }
  if (!is_table_row && !IsCell(child)) return std::nullopt;
  XFA_SetMeasurement(child, "y", at.y);
  const double height = is_table_row ? PlaceCells(child, columns) : XFA_Measurement(&child, "h");
  return PlaceBlock(child, height, room);
}

PageFlow::Placed PageFlow::PlaceBlock(const XmlNode& block, double height, double room) {
  // A leader uses up room but does not count as content. After a leader of 30 on a page of 700, a
  // block of 690 stays although 720 is too much; if the leader counted, the block would move on to
  // a page that starts with the same leader, without end.
  if (block.FindAttribute(kLeaderMark)) return {.height = height};
  const bool overflows = page_has_content_ && height > room + kFitTolerance;
  page_has_content_ = true;
  return {.height = height, .overflows = overflows};
}

void PageFlow::Split(XmlNode& container, XmlNode& first_moved) {
  Ref<XmlNode> rest = container.Clone();
  // The leader is copied before children move, while it can still be found in the container. The
  // copy keeps its id, so the next split finds it again.
  if (Ref<XmlNode> leader = CopyLeader(container)) rest->AppendChild(std::move(leader));
  // The rest keeps the margins, and can name its leader again.
  for (XmlNode* child = container.GetFirstChild(); child != &first_moved;
       child = child->GetNext()) {
    if (XFA_IsNamed(*child, "break") || XFA_IsNamed(*child, "margin")) {
      rest->AppendChild(Xml::CloneDeep(*child));
    }
  }
  for (XmlNode* child = &first_moved; child;) {
    // exchange() steps to the next child before RemoveChild() unlinks this one.
    rest->AppendChild(container.RemoveChild(*std::exchange(child, child->GetNext())));
  }
  Xml::InsertAfter(container, std::move(rest));
}

Ref<XmlNode> PageFlow::CopyLeader(XmlNode& container) {
  std::string_view id = XFA_Attribute(XFA_Child(&container, "break"), "overflowLeader");
  if (id.starts_with('#')) id.remove_prefix(1);
  const XmlNode* leader = id.empty() ? nullptr : container.FindByAttribute("id", id);
  if (!leader || leader == &container || !XFA_IsNamed(*leader, "subform")) return nullptr;
  Ref<XmlNode> copy = Xml::CloneDeep(*leader);
  copy->SetAttribute(kLeaderMark, "1");
  return copy;
}

}  // namespace

void XFA_FlowPages(XmlNode& root, double content_height) {
  // The search goes on from the page just done, so a rest inserted behind it comes next. Its new
  // PageFlow starts with page_has_content_ false.
  for (XmlNode* page = nullptr; (page = root.FindChildNamed(page, "subform"));) {
    PageFlow(content_height).Run(*page);
  }
}

}  // namespace veltrip
