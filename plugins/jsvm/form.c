/*
 * Answers questions about an XFA form by calling the XML library's objects through numbered method
 * slots. LoadForm fills a Form with the document and the nodes that the later queries start from,
 * so it has to run before they can find anything. A NULL node passes through the searches as NULL
 * and reads as "", so callers chain steps without testing each one.
 */
#include "form.h"

#include <string.h>
#include <strings.h>

typedef Node* (*LinkProc)(Node*);
typedef Node* (*FindProc)(Node*, const char*);
typedef Node* (*FindChildProc)(Node*, Node* start, const char*, const char* prefix, int32_t deep);
typedef const char* (*TextProc)(Node*);
typedef XmlNodeType (*TypeProc)(Node*);
typedef const XmlAttributeRecord* (*AttributeProc)(Node*, const char*, const char* prefix);

/* Points per unit: "25.4mm" gives 25.4 * 72 / 25.4 = 72. "in" needs no entry, because Measurement
   takes a number with an unlisted unit as inches. */
static const struct {
  const char* name;
  double points;
} kUnits[] = {{"pt", 1}, {"mm", 72 / 25.4}, {"cm", 72 / 2.54}};
static const double kPointsPerInch = 72;

/* Serves documents as well as nodes, so the slot must belong to the object's class: XML_GET_ROOT
   for an "Xml", XML_NODE_GET_NEXT for an "XmlNode". */
static Node* Link(Node* node, int slot) {
  return node ? GCO_METHOD(LinkProc, node, slot)(node) : NULL;
}

static Node* Find(Node* node, int slot, const char* name) {
  return node ? GCO_METHOD(FindProc, node, slot)(node, name) : NULL;
}

static Node* FindChild(Node* node, Node* start, const char* name, const char* prefix) {
  if (!node) return NULL;
  return GCO_METHOD(FindChildProc, node, XML_NODE_FIND_CHILD)(node, start, name, prefix, false);
}

static const char* TextIf(Node* node, XmlNodeType type, int slot) {
  if (!node || GCO_METHOD(TypeProc, node, XML_NODE_GET_TYPE)(node) != type) return "";
  return GCO_METHOD(TextProc, node, slot)(node);
}

Node* RootOf(ObjectHeader* document) { return Link(document, XML_GET_ROOT); }
Node* FirstChild(Node* node) { return Link(node, XML_NODE_GET_FIRST_CHILD); }
Node* NextSibling(Node* node) { return Link(node, XML_NODE_GET_NEXT); }
Node* FindPath(Node* node, const char* path) { return Find(node, XML_NODE_FIND_PATH, path); }
Node* FindDescendant(Node* node, const char* name) {
  return Find(node, XML_NODE_FIND_DESCENDANT, name);
}

bool IsNamed(Node* node, const char* name) {
  return strcmp(TextIf(node, XNT_ELEMENT, XML_NODE_GET_NAME), name) == 0;
}

const char* Attribute(Node* node, const char* name) {
  const XmlAttributeRecord* entry =
      node ? GCO_METHOD(AttributeProc, node, XML_NODE_FIND_ATTRIBUTE)(node, name, NULL) : NULL;
  return entry ? entry->value : "";
}

const char* OwnText(Node* node) { return TextIf(node, XNT_TEXT, XML_NODE_GET_TEXT); }

const char* FirstText(Node* element) {
  Node* child = FirstChild(element);
  while (child && !*OwnText(child)) child = NextSibling(child);
  return OwnText(child);
}

/* Unlike strtod, this does not depend on the host's locale. */
static const char* ReadDecimal(const char* text, double* number) {
  /* "-1.5mm" gives -1.5 and returns "mm". A text that starts with no sign, digit or point comes
     back unmoved. */
  const double sign = *text == '-' ? -1 : 1;
  double place = 1;
  if (sign < 0) ++text;
  for (*number = 0; *text >= '0' && *text <= '9'; ++text) *number = *number * 10 + (*text - '0');
  if (*text == '.') ++text;
  for (; *text >= '0' && *text <= '9'; ++text) *number += (*text - '0') * (place /= 10);
  *number *= sign;
  return text;
}

double Measurement(Node* node, const char* attribute, double fallback) {
  const char* text = Attribute(node, attribute);
  double number = 0;
  const char* unit = ReadDecimal(text, &number);
  /* Nothing was read, as for a missing attribute; "0" does move the pointer and counts as a real
     zero. */
  if (unit == text) return fallback;
  for (size_t i = 0; i < sizeof kUnits / sizeof *kUnits; ++i) {
    if (strcmp(unit, kUnits[i].name) == 0) return number * kUnits[i].points;
  }
  return number * kPointsPerInch;
}

bool LoadForm(Form* form, ObjectHeader* document) {
  /* Overwrites the earlier document without a release, so the caller releases it first. The other
     fields are nodes borrowed from the document. */
  form->document = document;
  form->top = Link(document, XML_GET_DOCUMENT_ELEMENT);
  form->root = FindPath(form->top, "template/subform");
  form->data = FindChild(FindChild(form->top, NULL, "datasets", "xfa"), NULL, "data", "xfa");
  return FindPath(form->top, "template") != NULL;
}

bool IsDynamic(const Form* form) {
  Node* mode = FindPath(form->top, "config/acrobat/acrobat7/dynamicRender");
  return strcasecmp(FirstText(mode), "required") == 0;
}

/* A form without page subforms is its own page. */
Node* NextPage(const Form* form, Node* page) {
  Node* whole = form->root ? form->root : form->top;
  /* With page subforms A and B the calls give A, B, NULL; with none, the outermost subform, then
     NULL. With nothing loaded, `whole` is NULL too and the first call ends the walk. */
  if (page == whole) return NULL;
  Node* next = FindChild(form->root, page, "subform", NULL);
  return next || page ? next : whole;
}

const char* DataValue(const Form* form, const char* name) {
  return FirstText(FindDescendant(form->data, name));
}
