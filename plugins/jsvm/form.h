/* Reads an XFA template and its data through the library's XML classes.
 * Every function takes a NULL node as one that has nothing. */
#ifndef JSVM_FORM_H
#define JSVM_FORM_H

#include <stdbool.h>

#include "veltrip/script.h"
#include "veltrip/xml.h"

typedef ObjectHeader Node;

/* The parts of a loaded form; all are NULL until then. */
typedef struct Form {
  ObjectHeader* document;
  Node* top;  /* the document element */
  Node* root; /* the template's outermost subform */
  Node* data;
} Form;

/* The root of the document, and the searches below a node. */
Node* RootOf(ObjectHeader* document);
Node* FirstChild(Node* node);
Node* NextSibling(Node* node);
Node* FindPath(Node* node, const char* path);
Node* FindDescendant(Node* node, const char* name);

bool IsNamed(Node* node, const char* name);
/* These give "" for what is missing. */
const char* Attribute(Node* node, const char* name);
const char* OwnText(Node* node); /* of a text node */
const char* FirstText(Node* element);
/* In points; a number without a unit is inches. */
double Measurement(Node* node, const char* attribute, double fallback);

/* Takes over the document, which may be NULL. False when it has no template. */
bool LoadForm(Form* form, ObjectHeader* document);
bool IsDynamic(const Form* form);
/* The page after `page`, or with NULL the first. There is always at least one. */
Node* NextPage(const Form* form, Node* page);
/* The text of the data element of that name; "" when there is none. */
const char* DataValue(const Form* form, const char* name);

#endif
