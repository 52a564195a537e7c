/* Draws the text of pages and fields through the library's output object. */
#ifndef JSVM_RENDER_H
#define JSVM_RENDER_H

#include "form.h"

void RenderPages(const Form* form, ObjectHeader* out);

/* `request` holds the nodes of the input, whose last is the <draw> box. Both answer whether they
 * drew. */
bool RenderField(const Form* form, Node* request, ObjectHeader* out);
bool RenderRichText(Node* request, ObjectHeader* out);

#endif
