// The whole PDF object model, for code that walks objects of every kind.
#pragma once

#include "pdf/object/pdf_array.h"       // IWYU pragma: export
#include "pdf/object/pdf_dictionary.h"  // IWYU pragma: export
#include "pdf/object/pdf_errors.h"      // IWYU pragma: export
#include "pdf/object/pdf_item.h"        // IWYU pragma: export
#include "pdf/object/pdf_scalars.h"     // IWYU pragma: export
#include "pdf/object/pdf_stream.h"      // IWYU pragma: export
