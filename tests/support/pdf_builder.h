// Small PDF files put together from the texts of their objects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/format.h"

namespace veltrip {

// `entries` are those of its dictionary, without /Length.
inline std::string PdfStreamText(std::string_view entries, std::string_view data) {
  return Format("<<%s /Length %d>>\nstream\n", entries, static_cast<int>(data.size()))
      .append(data)
      .append("\nendstream");
}

// The objects are numbered from 1, and the first is the catalog.
inline std::string PdfFileText(const std::vector<std::string>& objects,
                               std::string_view trailer_entries = "",
                               std::string_view version = "1.6") {
  const int size = static_cast<int>(objects.size()) + 1;
  std::string file = Format("%%PDF-%s\n", version);
  std::string table = Format("xref\n0 %d\n0000000000 65535 f \n", size);
  for (int number = 1; number < size; ++number) {
    table += Format("%010d 00000 n \n", static_cast<int>(file.size()));
    file.append(Format("%d 0 obj\n", number)).append(objects[number - 1]).append("\nendobj\n");
  }
  return file + table +
         Format("trailer\n<</Size %d /Root 1 0 R %s>>\nstartxref\n%d\n%%%%EOF\n", size,
                trailer_entries, static_cast<int>(file.size()));
}

// A file of one page. Catalog, page tree and page are objects 1 to 3, and `more` follow from 4 on.
inline std::string PdfOnePageText(std::string_view page_entries, std::vector<std::string> more = {},
                                  std::string_view catalog_entries = "",
                                  std::string_view trailer_entries = "") {
  more.insert(more.begin(), {Format("<</Type /Catalog /Pages 2 0 R %s>>", catalog_entries),
                             "<</Type /Pages /Kids [3 0 R] /Count 1>>",
                             Format("<</Type /Page /Parent 2 0 R %s>>", page_entries)});
  return PdfFileText(more, trailer_entries);
}

}  // namespace veltrip
