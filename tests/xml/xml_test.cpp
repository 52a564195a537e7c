/*
 * Tests the XML reader from the bottom up: the scanner's tokens, the trees built from them, then
 * style and attribute lists. Most cases turn text into a compact string, through Tokens, Written
 * or Format, and compare it with the expected one, while refused input shows as a mark, a null
 * tree or a raised code. The tests whose names speak of plug-ins repeat much of this through
 * numbered table slots, where objects travel as headers and new ones have to be adopted. The
 * limits on size, depth and count are tried on both sides where a test gives both.
 */
#include "xml/xml.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include "runtime/method_tables.h"
#include "support/test_support.h"
#include "xml/style.h"
#include "xml/xml_builder.h"
#include "xml/xml_error.h"
#include "xml/xml_name.h"
#include "xml/xml_scan.h"
#include "xml/xml_text.h"

namespace veltrip {
namespace {

// Each token as its kind's number, name, attributes and text, up to the first that fails.
std::string Tokens(std::string_view text, bool raw = false) {
  const Ref<XmlScan> scanner = XmlScan::New(StreamOf(text));
  scanner->SetRaw(raw);
  std::string list;
  while (const XmlScanToken* token = scanner->Next()) {
    // A token of no kind means failure, unlike a null one, which is the end of the text. The
    // closing "!" keeps the two apart.
    if (token->kind == XTK_NONE) return list + "!";
    list += std::to_string(token->kind).append(ViewOrEmpty(token->name));
    // A declaration is listed by its prefix alone, so a default namespace shows as " ns:" with
    // nothing after it.
    for (const auto& entry : token->namespaces) list += Format(" ns:%s", ViewOrEmpty(entry.prefix));
    for (const auto& entry : token->attributes) list += Format(" %s=%s", entry.name, entry.value);
    list += "[" + token->text + "]";
  }
  return list;
}

Ref<Xml> Parsed(std::string_view text) { return Xml::Parse(*StreamOf(text)); }

std::string Written(const Xml& xml) {
  const Ref<FFsBuf> out = FFsBuf::NewOwnedWriter();
  xml.Write(*out);
  return std::string(AsText(out->GetBuffer()));
}

std::string Repeated(std::string_view text, int count) {
  std::string all;
  while (count-- > 0) all += text;
  return all;
}

// Outside raw mode, text loses the white space at its ends, and a CDATA section loses a line break
// next to either bracket. Only the last two of the brackets in "]]]>" close the section, so "x]"
// is left. A section cut off by the end of the text still gives what it had.
TEST(XmlScan, ReadsEachConstruct) {
  const std::pair<const char*, const char*> kCases[] = {
      {"\xEF\xBB\xBF<a> x y </a>", "2a[]5[x y]3a[]"},
      {"<a xmlns='u' xmlns:p='v' p:c = \"&lt;\" n=12/>", "4a ns: ns:p c=&lt; n=12[]"},
      {"&#x41;&#65;&lt;&#8364;&#x1F600;", "5[AA<\xE2\x82\xAC\xF0\x9F\x98\x80]"},
      {"<![CDATA[\r\nx]]]><![CDATA[y\r\n]]>", "6[x]]6[y]"},
      {"<!----><!-- a - b --><!DOCTYPE x>", "7[]7[a - b]8[DOCTYPE x]"},
      {"<?xml version='1?0' ?>", "1xml[version='1?0' ]"},
      {"<![CDATA[cut", "6[cut]"},
  };
  for (const auto& [text, tokens] : kCases) EXPECT_EQ(Tokens(text), tokens) << text;
  // Raw mode keeps the blank as a text token. It is missing after the first tag because the text
  // there runs only to the next "<" and blank text before b is not reported, while the one after b
  // is.
  EXPECT_EQ(Tokens("<a> <b/> </a>", /*raw=*/true), "2a[]4b[]5[ ]3a[]");
}

TEST(XmlScan, RejectsWhatItCannotRead) {
  for (const char* text :
       {"<a n=1x>", "<a n>", "<a:b:c>", "<1a>", "<_a>", "&#X41;", "&nbsp;", "&#x110000;", "&amp",
        "<!-x-->", "<![CDATA[x]]", "<?pi", "<a b='c", "<"}) {
    // The whole result must be "!", so the very first token has to fail; no part of the tag may
    // come out before it.
    EXPECT_EQ(Tokens(text), "!") << text;
  }
  // 32 attributes are accepted on one element and the 33rd is refused.
  EXPECT_NE(Tokens("<a" + Repeated(" b='1'", 32) + ">"), "!");
  EXPECT_EQ(Tokens("<a" + Repeated(" b='1'", 33) + ">"), "!");
}

// A value, a text and a comment or other section are read up to the longest length, and refused
// beyond it rather than held.
TEST(XmlScan, RefusesTokensLongerThanTheLongest) {
  const std::string longest(kXmlMaxTokenLength, 'x');
  for (const auto& [before, after] : std::initializer_list<std::pair<const char*, const char*>>{
           {"<a b='", "'/>"}, {"<a>", "</a>"}, {"<!--", "-->"}}) {
    // The tokens ahead of the long one may succeed, as <a> does in the second case, so only the
    // end of the list is checked.
    EXPECT_FALSE(Tokens(before + longest + after).ends_with("!")) << before;
    EXPECT_TRUE(Tokens(before + longest + "x" + after).ends_with("!")) << before;
  }
}

TEST(Xml, WhatIsWrittenReadsBackAsTheSameTree) {
  // This text is already in the writer's own layout, with CR LF line ends and two spaces for each
  // level, which is why it can be compared byte for byte. The value with double quotes inside
  // stands in single quotes for the same reason.
  const std::string text =
      "<?xml version=\"1.0\"?>\r\n\r\n<!-- note -->\r\n"
      "<p:a xmlns:p=\"u\" b='say \"x\"'>\r\n"
      "  <c/>\r\n"
      "  <d>\r\n    &lt;&amp;&apos;&quot;\r\n  </d>\r\n"
      "  <e>\r\n  <![CDATA[\r\n<raw>\r\n  ]]>\r\n  </e>\r\n"
      "</p:a>\r\n";
  const Ref<Xml> xml = Parsed(text);
  ASSERT_TRUE(xml);
  // The line breaks and indentation around the section's content belong to the layout: reading
  // takes them off and writing puts them back.
  EXPECT_STREQ(xml->GetDocumentElement()->FindPath("e")->GetCData(), "<raw>");
  EXPECT_EQ(Written(*xml), text);
}

TEST(Xml, MalformedOrHostileTextGivesNoTree) {
  for (const char* text :
       {"</a>", "<a></b>", "<p:a></a>", "<a>", "<![CDATA[x]]>", "<a><![CDATA[x]]><![CDATA[y]]></a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>"}) {
    EXPECT_FALSE(Parsed(text)) << text;
  }
  // 127 open elements are allowed and the 128th is refused. Siblings do not add to the depth, so
  // the long flat run below passes, even with many elements at the top level.
  EXPECT_TRUE(Parsed(Repeated("<a>", 127) + Repeated("</a>", 127)));
  EXPECT_FALSE(Parsed(Repeated("<a>", 128) + Repeated("</a>", 128)));
  EXPECT_EQ(Parsed(Repeated("<a/>", 200'000))->GetRoot()->ChildCount(), 200'000);
}

// What the builder charges for a tree is what the tree takes from the heap, give or take a little,
// so that its bound is one of memory; past the bound the text is refused whatever it holds.
TEST(XmlBld, ChargesATreeWhatItHoldsAndRefusesOnePastItsBound) {
  const std::pair<const char*, int> kCases[] = {
      {"<a/>", 20'000},
      {"<p:element/>", 20'000},
      {"<a b='c' d='e'/>", 10'000},
      {"<a xmlns:p='u'/>", 10'000},
      {"<a>some text</a>", 10'000},
      {"<a><![CDATA[x]]><!-- c --><?pi x?></a>", 5'000},
      {"<a>0123456789012345678901234567890123456789</a>", 5'000},
  };
  for (const auto& [piece, count] : kCases) {
    const std::string text = "<r xmlns:p='u'>" + Repeated(piece, count) + "</r>";
    // Taken once `text` exists, so that its memory is not counted as the tree's. The stream over
    // it is a temporary that is gone before the second reading.
    const size_t before = mallinfo2().uordblks;
    const Ref<XmlBld> builder = XmlBld::New(nullptr);
    builder->Parse(*StreamOf(text), /*raw=*/false);
    const Ref<XmlNode> tree = builder->TakeContent();
#ifndef VELTRIP_SANITIZE  // a sanitizer's allocator keeps blocks of other sizes, and tells no one
    const double held = static_cast<double>(mallinfo2().uordblks - before);
    const double charged = static_cast<double>(builder->HeldBytes());
    // The charge may fall short of the heap's growth by 5 percent and exceed it by 25: for
    // 1,000,000 bytes held it must lie between 950,000 and 1,250,000.
    EXPECT_GT(charged, 0.95 * held) << piece;
    EXPECT_LT(charged, 1.25 * held) << piece;
#else
    static_cast<void>(before);
#endif

    const Ref<XmlBld> bounded = XmlBld::New(nullptr);
    // One byte less than the same text has just needed, so the parse must fail however small the
    // last charge is.
    bounded->LimitTo(builder->HeldBytes() - 1);
    const auto error = rt_seh_filter([&] { bounded->Parse(*StreamOf(text), /*raw=*/false); });
    ASSERT_TRUE(error) << piece;
    EXPECT_EQ(error->code, XmlError::TooLarge.name()) << piece;
    // The charge that goes past the bound is not added, so the count stays within it after the
    // error too.
    EXPECT_LE(bounded->HeldBytes(), builder->HeldBytes() - 1) << piece;
  }
}

TEST(Xml, SearchesStayInsideTheirScope) {
  // The prefix n is declared on the second a, which is a sibling of n:b and not its parent, and
  // the text still parses.
  const Ref<Xml> xml =
      Parsed("<r><a k='x y' l='en-GB'><b/></a><a xmlns:n='u'/><n:b/><b k='z'/></r>");
  XmlNode& top = *xml->GetDocumentElement();
  XmlNode& first = *top.FindNth("a", 0);
  XmlNode* inner = top.FindPath("a/b");
  EXPECT_EQ(top.FindDescendant("b"), inner);
  // The search goes on from `inner` but ends with the subtree of `first`. From `top` it continues,
  // passing over n:b because a plain name does not match a prefixed element.
  EXPECT_EQ(first.FindNextDescendant(inner, "b"), nullptr);
  EXPECT_EQ(top.FindNextDescendant(inner, "b"), top.FindByAttribute("k", "z"));
  EXPECT_STREQ(xml->FindElementNS(nullptr, nullptr, "b", "n")->GetPrefix(), "n");
  EXPECT_EQ(xml->FindNamespace(nullptr, nullptr, "n"), top.FindNth("a", 1));
  EXPECT_TRUE(first.HasAttributeWord("k", "y", {}));
  EXPECT_TRUE(first.HasAttributeDashPrefix("l", "en", {}));
  // A dash has to follow the prefix, so the complete value is no match for itself. The similar CSS
  // selector would accept it.
  EXPECT_FALSE(first.HasAttributeDashPrefix("l", "en-GB", {}));
}

TEST(Xml, EditsKeepTheLinksInOrder) {
  const Ref<Xml> xml = Parsed("<r><b/><x/></r>");
  XmlNode& top = *xml->GetDocumentElement();
  const Ref<XmlBld> builder = XmlBld::New(xml.get());
  builder->Parse(*StreamOf("<c/><d/>"), false);
  // Two nodes are waiting, so taking a single one raises. The failed call leaves them in place for
  // TakeContent on the next line.
  EXPECT_EQ(RaisedBy([&] { builder->TakeSingle(); }), "CreateError");
  // The content is a chain of siblings and goes in whole, giving b, c, d, x.
  Xml::InsertAfter(*top.FindPath("b"), builder->TakeContent());
  Xml::InsertBefore(*top.FindPath("b"), XmlNode::NewElement(xml.get(), "a", {}));
  xml->Remove(*top.FindPath("x"));
  // The copy goes to the end while the first a stays where it is, hence an a at both ends of the
  // result.
  Xml::AppendNodes(top, Xml::CloneDeep(*top.FindPath("a")));
  EXPECT_EQ(Written(*xml), "<r>\r\n  <a/>\r\n  <b/>\r\n  <c/>\r\n  <d/>\r\n  <a/>\r\n</r>\r\n");
  EXPECT_EQ(RaisedBy([&] { Xml::InsertAfter(*xml->GetRoot(), top.Clone()); }), "CreateError");
  EXPECT_EQ(RaisedBy([] { XmlNode::NewComment(nullptr, "")->SetAttribute("a", "b"); }),
            "InvalidNodeData");
}

// A value is one word: a second word is dropped, unless a colon follows it and makes it the next
// name. Quotes and brackets protect ";" and "}", while a bare "}" ends the reading, so c:3 is
// lost. A repeated name takes its new place at the end.
TEST(Style, ReadsProperties) {
  const std::pair<const char*, const char*> kCases[] = {
      {" color : red ; /* c */ font-size:12pt", "color:red;font-size:12pt"},
      {"a:1 b:2", "a:1;b:2"},
      {"a:two words;b:2", "a:two;b:2"},
      {"a:'x; }';b:f(1 (2));}c:3", "a:'x; }';b:f(1 (2))"},
      {"a:1;b:2;a:3", "b:2;a:3"},
  };
  for (const auto& [text, formatted] : kCases) {
    EXPECT_EQ(Style::NewFromText(text)->Format(Style::kOneLine), formatted) << text;
  }
  EXPECT_EQ(Style::NewFromText("a:b;c:d")->Format(2), "  a:b;\n  c:d");
  // Brackets nested 33 deep cost only their own property; reading picks up again after it.
  const std::string deep = "a:" + Repeated("(", 33) + Repeated(")", 33) + ";b:2";
  EXPECT_EQ(Style::NewFromText(deep)->Format(0), "b:2");
}

TEST(XAttr, MergesStylesAndQuotesValues) {
  // The unquoted value stops the reading, so `lost` is missing as well, while the entries before
  // it remain.
  const Ref<XAttr> list = XAttr::NewFromText("style='a:1;b:2' p:q=\"v\" bad=1 lost='x'");
  list->Set("style", "b:3;c:4");
  list->Set("both", "'\"");
  // Setting the style merges it with the old one and moves the entry to the end, so p:q is now at
  // 0.
  EXPECT_EQ(list->Format(0), "p:q=\"v\"");
  EXPECT_EQ(list->Format(1), "style=\"a:1;b:3;c:4\"");
  // With both kinds of quote in the value, single quotes go around it and only the apostrophe is
  // escaped.
  EXPECT_EQ(list->Format(2), "both='&apos;\"'");
  EXPECT_EQ(list->Format(3), std::nullopt);
}

TEST(XAttr, PluginsSeeEntriesAsRecords) {
  const Ref<XAttr> list = XAttr::NewFromText("p:q='v'");
  const auto* entry = CallSlot<const XmlAttributeRecord*>(*list, XATTR_FIND, "q");
  EXPECT_EQ(Format("%s %s %s", entry->prefix, entry->name, entry->value), "p q v");
  // The slot returns text that the caller has to release, so it is adopted.
  EXPECT_EQ(OwnedText::Adopt(CallSlot<char*>(*list, XATTR_FORMAT, 0)).view(), "p:q=\"v\"");
}

// A plug-in builds, searches, edits and writes a tree through the class tables alone.
TEST(Xml, PluginsWorkThroughTheTables) {
  using Header = ObjectHeader*;
  // Gives a plain pointer and takes no ownership, so it suits slots that lend a node and not those
  // that hand one over.
  const auto NodeAt = [](const Generic& object, int slot, auto... arguments) {
    return FromHeader<XmlNode>(CallSlot<Header>(object, slot, arguments...));
  };
  // The new object arrives with a reference that belongs to the caller. Adopt takes it over
  // without adding another, which would leak.
  const auto xml = Ref<Xml>::Adopt(FromHeader<Xml>(CallClassSlot<Header>(Xml::Class(), XML_NEW)));
  const auto builder = Ref<XmlBld>::Adopt(
      FromHeader<XmlBld>(CallClassSlot<Header>(XmlBld::Class(), XML_BLD_NEW, ToHeader(xml.get()))));
  CallSlot(*builder, XML_BLD_ADD_PI, "app", "go");
  CallSlot(*builder, XML_BLD_BEGIN_ELEMENT, "doc", "d");
  CallSlot(*builder, XML_BLD_ADD_NAMESPACE, "d", "urn:d");
  CallSlot(*builder, XML_BLD_SET_ATTRIBUTE, "class", "a big-one", nullptr);
  const Ref<XAttr> more = XAttr::NewFromText("id='7'");
  CallSlot(*builder, XML_BLD_ADD_ATTRIBUTES, ToHeader(more.get()));
  CallSlot(*builder, XML_BLD_ADD_TEXT, "hi");
  CallSlot(*builder, XML_BLD_ADD_COMMENT, "note");
  EXPECT_EQ(CallSlot<int32_t>(*builder, XML_BLD_DEPTH), 1);
  EXPECT_STREQ(NodeAt(*builder, XML_BLD_CURRENT)->GetName(), "doc");
  CallSlot(*builder, XML_BLD_END_ELEMENT, "doc", "d");
  CallSlot(*xml, XML_SET_ROOT, CallSlot<Header>(*builder, XML_BLD_TAKE_CONTENT));
  // Once the content is taken the builder has no current node, and asking for one raises instead
  // of returning null.
  EXPECT_EQ(RaisedBy([&] { CallSlot(*builder, XML_BLD_CURRENT); }), "CreateError");

  const auto* doc = NodeAt(*xml, XML_GET_DOCUMENT_ELEMENT);
  ASSERT_TRUE(doc);
  EXPECT_EQ(CallSlot<int32_t>(*doc, XML_NODE_HAS_ATTRIBUTE, "class", nullptr, nullptr), 1);
  // A null value asks only whether the attribute is there; a given one must match too, and id is
  // 7.
  EXPECT_EQ(CallSlot<int32_t>(*doc, XML_NODE_HAS_ATTRIBUTE, "id", "8", nullptr), 0);
  EXPECT_EQ(CallSlot<int32_t>(*doc, XML_NODE_HAS_ATTRIBUTE_WORD, "class", "big-one", nullptr), 1);
  // In "a big-one" a space follows the a, not a dash.
  EXPECT_EQ(CallSlot<int32_t>(*doc, XML_NODE_HAS_ATTRIBUTE_DASH_PREFIX, "class", "a", nullptr), 0);
  EXPECT_GT(CallSlot<size_t>(*xml, XML_SIZE_OF), CallSlot<size_t>(*doc, XML_NODE_SIZE_OF));
  EXPECT_EQ(NodeAt(*xml, XML_FIND_PI, nullptr, nullptr), xml->FirstNode());
  EXPECT_EQ(NodeAt(*xml, XML_FIND_ELEMENT_NS, nullptr, nullptr, "doc", "d"), doc);
  // The element has the prefix d, so the search that takes no prefix does not find it.
  EXPECT_FALSE(NodeAt(*xml, XML_FIND_ELEMENT, nullptr, nullptr, "doc"));
  EXPECT_EQ(NodeAt(*xml, XML_FIND_BY_ATTRIBUTE, nullptr, nullptr, "id", nullptr, "7"), doc);
  // Room for three characters and the closing zero: "note" arrives as "not" and "urn:d" as "urn".
  // The node is found all the same.
  char text[4];
  const auto* comment =
      NodeAt(*xml, XML_FIND_COMMENT, nullptr, nullptr, text, int32_t{sizeof text});
  ASSERT_TRUE(comment);
  EXPECT_STREQ(text, "not");
  EXPECT_TRUE(NodeAt(*xml, XML_FIND_NAMESPACE, nullptr, nullptr, "d", text, int32_t{sizeof text}));
  EXPECT_STREQ(text, "urn");

  // Edits: a comment before the text, then the text removed.
  auto* note =
      CallClassSlot<Header>(XmlNode::Class(), XML_NODE_NEW_COMMENT, ToHeader(xml.get()), "first");
  // The comment is not adopted here, and its header stays usable afterwards as a node of the tree.
  // The next line relies on that to reach the text "hi" behind it.
  CallSlot(*xml, XML_INSERT_BEFORE, ToHeader(doc->GetFirstChild()), note);
  CallSlot(*xml, XML_REMOVE, ToHeader(NodeAt(*xml, XML_GET_NEXT, note)));
  const Ref<FFsBuf> out = FFsBuf::NewOwnedWriter();
  CallSlot(*xml, XML_WRITE, ToHeader(out.get()));
  const std::string written(AsText(out->GetBuffer()));
  EXPECT_EQ(written.find("hi"), std::string::npos) << written;
  EXPECT_NE(written.find("<!-- first -->"), std::string::npos) << written;

  // The file forms of writing and reading, raw and not, and a builder's own file.
  const ScratchDirectory scratch;
  const std::string path = scratch.Path("t.xml");
  EXPECT_EQ(CallSlot<int32_t>(*xml, XML_WRITE_FILE, path.c_str()), 1);
  EXPECT_EQ(CallSlot<int32_t>(*xml, XML_WRITE_FILE, scratch.Path("no/t.xml").c_str()), 0);
  for (const int slot : {XML_PARSE_FILE, XML_PARSE_FILE_RAW}) {
    const auto again =
        Ref<Xml>::Adopt(FromHeader<Xml>(CallClassSlot<Header>(Xml::Class(), slot, path.c_str())));
    ASSERT_TRUE(again) << slot;
    // Raw reading keeps the white space of the layout as text, so only the other form is expected
    // to write the same bytes again.
    if (slot == XML_PARSE_FILE) {
      EXPECT_EQ(Written(*again), written);
    }
    EXPECT_FALSE(CallClassSlot<Header>(Xml::Class(), slot, scratch.Path("none").c_str()));
  }
  const auto reader = Ref<XmlBld>::Adopt(
      FromHeader<XmlBld>(CallClassSlot<Header>(XmlBld::Class(), XML_BLD_NEW, ToHeader(xml.get()))));
  EXPECT_EQ(CallSlot<int32_t>(*reader, XML_BLD_PARSE_FILE, scratch.Write("one.xml", "<a/>").c_str(),
                              int32_t{0}),
            1);
  // The failed read leaves what the builder already holds, so the element from the first file can
  // still be taken below.
  EXPECT_EQ(
      CallSlot<int32_t>(*reader, XML_BLD_PARSE_FILE, scratch.Path("none").c_str(), int32_t{0}), 0);
  const Ref<XmlNode> single =
      Ref<XmlNode>::Adopt(FromHeader<XmlNode>(CallSlot<Header>(*reader, XML_BLD_TAKE_SINGLE)));
  EXPECT_STREQ(single->GetName(), "a");
}

TEST(Style, PluginsWorkThroughTheTables) {
  using Header = ObjectHeader*;
  const auto style = Ref<Style>::Adopt(FromHeader<Style>(CallClassSlot<Header>(
      Style::Class(), XML_STYLE_NEW_FROM_STREAM, ToHeader(StreamOf("a:1;b:2").get()))));
  const Ref<Style> other = Style::NewFromText("b:3;c:4");
  // Merging replaces b and adds c. Once a is removed, b is at 0 and c at 1, and an index outside
  // the list, on either side, gives null.
  CallSlot(*style, XML_STYLE_MERGE, ToHeader(other.get()));
  CallSlot(*style, XML_STYLE_REMOVE, "a");
  EXPECT_STREQ(CallSlot<const XmlStyleRecord*>(*style, XML_STYLE_AT, int32_t{1})->name, "c");
  EXPECT_FALSE(CallSlot<const XmlStyleRecord*>(*style, XML_STYLE_AT, int32_t{2}));
  EXPECT_EQ(OwnedText::Adopt(CallSlot<char*>(*style, XML_STYLE_ENTRY_TEXT, int32_t{0})).view(),
            "b:3");
  EXPECT_FALSE(CallSlot<char*>(*style, XML_STYLE_ENTRY_TEXT, int32_t{-1}));

  // The list of attributes takes a style in one line, merged with the one it has.
  const Ref<XAttr> list = XAttr::NewFromText("style='z:0'");
  CallSlot(*list, XATTR_SET_STYLE, ToHeader(style.get()));
  const Ref<XAttr> copy = XAttr::New();
  CallSlot(*copy, XATTR_MERGE, ToHeader(list.get()));
  // The list's own z comes first, then the merged properties in their order. Merging into an empty
  // list carries the entry over whole.
  EXPECT_EQ(copy->Format(0), "style=\"z:0;b:3;c:4\"");
  EXPECT_GT(CallSlot<size_t>(*copy, XATTR_SIZE_OF), sizeof(XAttr));
}

}  // namespace
}  // namespace veltrip
