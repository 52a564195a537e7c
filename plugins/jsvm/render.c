/*
 * Draws a form by sending calls to an output object, with positions in points that grow downwards
 * from the top left. RenderPages walks the pages and DrawContainer descends into their subforms,
 * while RenderField and RenderRichText draw the one box that a request describes. BeginText leaves
 * a text open, so its caller must send XFA_OUT_END_TEXT.
 */
#include "render.h"

#include <string.h>

typedef void (*PlainProc)(ObjectHeader*);
typedef void (*PairProc)(ObjectHeader*, double, double);
typedef void (*ShowTextProc)(ObjectHeader*, const char*);
typedef void (*SetFontProc)(ObjectHeader*, const char*, double size, int32_t bold, int32_t italic);

/* US letter in points, 8.5 * 72 by 11 * 72, for a form that gives no medium size. */
static const double kLetterWidth = 612;
static const double kLetterHeight = 792;
static const double kDefaultFontSize = 10;

static void Call(ObjectHeader* out, int slot) { GCO_METHOD(PlainProc, out, slot)(out); }

static void ShowText(ObjectHeader* out, const char* text) {
  GCO_METHOD(ShowTextProc, out, XFA_OUT_SHOW_TEXT)(out, text);
}

/* Starts a line of text at the top left of an element's box, inside its margin. */
static void BeginText(ObjectHeader* out, Node* element, double x, double y) {
  Node* font = FindPath(element, "font");
  Node* margin = FindPath(element, "margin");
  const char* typeface = *Attribute(font, "typeface") ? Attribute(font, "typeface") : "Helvetica";
  const double size = Measurement(font, "size", kDefaultFontSize);
  const bool bold = strcmp(Attribute(font, "weight"), "bold") == 0;
  x += Measurement(element, "x", 0) + Measurement(margin, "leftInset", 0);
  y += Measurement(element, "y", 0) + Measurement(margin, "topInset", 0);
  Call(out, XFA_OUT_BEGIN_TEXT);
  GCO_METHOD(SetFontProc, out, XFA_OUT_SET_FONT)(out, typeface, size, bold, false);
  /* Moves one font size below the top, to leave room for the letters: a box at y "1in" with no
     inset and size 10 gives 72 + 10 = 82. */
  GCO_METHOD(PairProc, out, XFA_OUT_MOVE_TEXT)(out, x, y + size);
}

static void DrawLine(ObjectHeader* out, Node* element, double x, double y, const char* text) {
  /* An empty text sends nothing, not even a begin and end pair. */
  if (!*text) return;
  BeginText(out, element, x, y);
  ShowText(out, text);
  Call(out, XFA_OUT_END_TEXT);
}

static void DrawContainer(const Form* form, ObjectHeader* out, Node* container, double x,
                          double y) {
  /* Positions are relative to the parent and add up on the way down: a subform at "1in" on a page
     at "0.5in" starts at 36 + 72 = 108. */
  x += Measurement(container, "x", 0);
  y += Measurement(container, "y", 0);
  for (Node* child = FirstChild(container); child; child = NextSibling(child)) {
    const char* text = FirstText(FindPath(child, "value/text"));
    if (IsNamed(child, "subform")) DrawContainer(form, out, child, x, y);
    if (IsNamed(child, "draw")) DrawLine(out, child, x, y, text);
    if (IsNamed(child, "field")) {
      /* The data wins; the template's own text shows only when the data has none. */
      const char* value = DataValue(form, Attribute(child, "name"));
      DrawLine(out, child, x, y, *value ? value : text);
    }
  }
}

void RenderPages(const Form* form, ObjectHeader* out) {
  /* The first medium found sets the size of every page. */
  Node* medium = FindDescendant(form->root, "medium");
  const double width = Measurement(medium, "short", kLetterWidth);
  const double height = Measurement(medium, "long", kLetterHeight);
  for (Node* page = NextPage(form, NULL); page; page = NextPage(form, page)) {
    GCO_METHOD(PairProc, out, XFA_OUT_BEGIN_PAGE)(out, width, height);
    DrawContainer(form, out, page, 0, 0);
    Call(out, XFA_OUT_END_PAGE);
  }
}

/* The box is the last child. NextSibling(NULL) is NULL, so a request without children ends the
   loop at once. */
static Node* BoxOf(Node* request) {
  Node* last = FirstChild(request);
  while (NextSibling(last)) last = NextSibling(last);
  return IsNamed(last, "draw") ? last : NULL;
}

bool RenderField(const Form* form, Node* request, ObjectHeader* out) {
  enum { kLongestName = 512 };
  Node* box = BoxOf(request);
  /* Of "form[0].total[0]" the data knows "total". */
  const char* path = Attribute(box, "name");
  const char* last = strrchr(path, '.') ? strrchr(path, '.') + 1 : path;
  char name[kLongestName] = "";
  /* The bracket is sought after the last dot, as the path's first one belongs to "form".
     "total[0]" gives length 5, and the zeroed buffer ends the copy; a name of 512 bytes or more is
     not copied. */
  const size_t length = strcspn(last, "[");
  if (length < sizeof name) memcpy(name, last, length);
  const char* value = DataValue(form, name);
  /* Leaves before the field is begun, so the output gets no call. */
  if (!*value) return false;
  Call(out, XFA_OUT_BEGIN_FIELD);
  DrawLine(out, box, 0, 0, value);
  Call(out, XFA_OUT_END_FIELD);
  return true;
}

/* The parser has dropped the blanks around each piece, so one follows it. */
static void ShowCharacters(ObjectHeader* out, Node* node) {
  if (*OwnText(node)) {
    ShowText(out, OwnText(node));
    ShowText(out, " ");
  }
  for (Node* child = FirstChild(node); child; child = NextSibling(child))
    ShowCharacters(out, child);
}

bool RenderRichText(Node* request, ObjectHeader* out) {
  Node* box = BoxOf(request);
  if (!box) return false;
  Call(out, XFA_OUT_BEGIN_FIELD);
  BeginText(out, box, 0, 0);
  /* Runs inside one open text, so all pieces share the box's font. */
  ShowCharacters(out, request);
  Call(out, XFA_OUT_END_TEXT);
  Call(out, XFA_OUT_END_FIELD);
  return true;
}
