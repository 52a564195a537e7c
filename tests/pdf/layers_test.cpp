/*
 * Builds small documents in memory and checks how their optional content is listed, shown and
 * followed through page content. LayeredDoc fixes three groups, objects 4 to 6, and leaves object
 * 7 to the caller, who makes it an order array or a membership. Listed folds a layer list into one
 * string, so that order, labels and visibility are compared at once. The tracker test goes through
 * nested marks, where each answer depends on the begin and end calls before it.
 */
#include "pdf/document_test_support.h"
#include "pdf/file/pdf_layer_tracker.h"
#include "pdf/file/pdf_layers.h"

namespace veltrip {
namespace {

// Group A (object 4) is visible, B (5) and C (6) are hidden, and object 7 is the caller's.
Ref<PdfDoc> LayeredDoc(std::string object7 = "[(Label) 5 0 R 7 0 R]") {
  // /BaseState turns the groups off and /ON turns A and C on again, yet C stays hidden through its
  // /ViewState /OFF. /Order leaves C out, so the list lacks it. The default object 7 names itself
  // as its last element, a loop that the listing has to skip.
  return DocOf(
      PdfOnePageText("",
                     {"<</Type /OCG /Name (A) /Usage <</Print <</PrintState /OFF>>>>>>",
                      "<</Type /OCG /Name (B)>>",
                      "<</Type /OCG /Name (C) /Usage <</View <</ViewState /OFF>>>>>>", object7},
                     "/OCProperties <</OCGs [4 0 R 5 0 R 6 0 R] /D <</BaseState /OFF /ON [4 0 R 6 "
                     "0 R] /Order [4 0 R 7 0 R]>>>>"));
}

// Each entry's text, followed by '+' for a visible layer and '-' for a hidden one.
std::string Listed(PdfLayers& layers) {
  std::string text;
  for (int i = 0; i < layers.GetCount(); ++i) {
    const PdfLayers::Entry entry = layers.GetEntry(i);
    // An entry without a layer is a label and gets ':', so a visible A, a label and a hidden B
    // give "A+Label:B-".
    text.append(entry.text.value_or("?"))
        .append(!entry.layer               ? ":"
                : entry.layer->IsVisible() ? "+"
                                           : "-");
  }
  return text;
}

TEST(PdfLayers, AreListedInOrderAndCanBeAdded) {
  const Ref<PdfDoc> doc = LayeredDoc();
  PdfLayers& layers = doc->GetLayers();
  EXPECT_EQ(Listed(layers), "A+Label:B-");
  // The whole set of flags is compared, so one flag too many fails as well; A's /PrintState /OFF
  // does not hide it on screen.
  EXPECT_EQ(layers.GetEntry(0).layer->GetFlags(),
            kPdfLayerVisible | kPdfLayerExport | kPdfLayerListed);
  layers.AddLabel("More");
  layers.NewLayer("D", false);
  EXPECT_EQ(Listed(layers), "A+Label:B-More:D-");
  // A second list built from the same document sees the additions only if they went into the
  // document's own objects.
  PdfLayers reread(*doc);
  EXPECT_EQ(Listed(reread), "A+Label:B-More:D-");
}

// Without /OCProperties the entries of the page's /Properties are listed. Entry b has a title but
// neither /Visible nor /Editable, and is left out; /Editable 0 makes a locked layer.
TEST(PdfLayers, IllustrationLayersStandInForGroups) {
  const Ref<PdfDoc> doc =
      DocOf(PdfOnePageText("/Resources <</Properties <</a <</Title (Art) /Visible false /Editable "
                           "0>> /b <</Title (None)>>>>>>"));
  EXPECT_EQ(Listed(doc->GetLayers()), "Art-");
  EXPECT_TRUE(doc->GetLayers().GetEntry(0).layer->IsLocked());
}

TEST(PdfLayers, MembershipsFollowTheirPolicy) {
  // Without /P one visible group is enough. A is visible and B hidden, so "A|B" shows and "A&B"
  // does not. An empty list satisfies /AllOn but neither of the "any" policies, while a membership
  // without /OCGs, or one that lists only itself, is visible.
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"/OCGs [5 0 R 6 0 R]", "B|C", false},
      {"/OCGs [4 0 R 5 0 R]", "A|B", true},
      {"/OCGs [4 0 R 5 0 R] /P /AllOn", "A&B", false},
      {"/OCGs [5 0 R 6 0 R] /P /AllOff", "~(B|C)", true},
      {"/OCGs 4 0 R /P /AnyOff", "~(A)", false},
      {"/OCGs [7 0 R]", "UNNAMED", true},
      {"/OCGs []", "UNNAMED", false},
      {"/OCGs [] /P /AnyOff", "~(UNNAMED)", false},
      {"/OCGs [] /P /AllOn", "UNNAMED", true},
      {"", "UNNAMED", true},
  };
  for (const auto& [entries, name, visible] : cases) {
    const Ref<PdfDoc> doc = LayeredDoc(Format("<</Type /OCMD %s>>", entries));
    const PdfLayer& layer = *doc->GetLayers().FindLayer(*doc->Get(7)->AsDictionary());
    EXPECT_EQ(layer.GetName(), name);
    EXPECT_EQ(layer.IsVisible(), visible) << entries;
  }
}

// A host's choice holds for the whole document: trimming the cache between pages keeps the layer,
// and a membership asks its groups anew.
TEST(PdfLayers, ChosenVisibilityOutlivesPagesAndReachesMemberships) {
  const Ref<PdfDoc> doc = DocOf(PdfFileText(
      {"<</Pages 2 0 R /OCProperties <</OCGs [4 0 R]>>>>", "<</Count 6 /Kids [3 0 R]>>",
       "<</Resources <</Properties <</A 4 0 R /M 5 0 R>>>>>>", "<</Type /OCG /Name (A)>>",
       "<</Type /OCMD /OCGs 4 0 R /P /AllOn>>", PdfStreamText("", std::string(16 << 20, 'f'))}));
  PdfLayers& layers = doc->GetLayers();
  PdfLayer& group = *layers.FindLayer(*doc->Get(4)->AsDictionary());
  const PdfLayer& membership = *layers.FindLayer(*doc->Get(5)->AsDictionary());
  EXPECT_TRUE(membership.IsVisible());
  group.SetVisible(false);
  EXPECT_FALSE(membership.IsVisible());
  // Object 6 holds 16 MiB, enough for the Unload that follows to trim the cache.
  doc->Get(6);
  doc->GetPage(0)->Unload();
  EXPECT_FALSE(doc->GetLoaded(6));  // the cache was trimmed
  // The same address must come back, since callers such as this test keep references to a layer
  // across pages.
  EXPECT_EQ(layers.FindLayer(*doc->Get(4)->AsDictionary()), &group);
  EXPECT_FALSE(group.IsVisible());
  EXPECT_FALSE(layers.FindLayer(*doc->Get(5)->AsDictionary())->IsVisible());
}

TEST(PdfLayers, TheTrackerNamesEachChangeOnceInAndOnceOut) {
  const Ref<PdfDoc> doc = LayeredDoc();
  PdfDictionary* hidden = doc->Get(5)->AsDictionary();
  PdfLayerTracker tracker(doc.get());
  EXPECT_EQ(tracker.BeginMarkedContent("/OC", hidden).name, "B");
  // B inside B changes nothing, so neither this mark nor its end gives a name. A is visible by
  // itself but hidden here, because the marks around it are.
  EXPECT_FALSE(tracker.BeginMarkedContent("/OC", hidden).name);
  EXPECT_FALSE(tracker.BeginMarkedContent("/OC", doc->Get(4)->AsDictionary()).visible);
  EXPECT_EQ(tracker.EndMarkedContent().name, "A");
  EXPECT_FALSE(tracker.EndMarkedContent().name);
  EXPECT_EQ(tracker.EndMarkedContent().name, "B");
  // Three marks were opened, so this fourth end has no partner and must still be answered. Next, a
  // tag other than /OC leaves the content visible even with a hidden group's dictionary.
  EXPECT_TRUE(tracker.EndMarkedContent().visible);
  EXPECT_TRUE(tracker.BeginMarkedContent("/Span", hidden).visible);
}

}  // namespace
}  // namespace veltrip
