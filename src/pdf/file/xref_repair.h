// Rebuilds the cross-reference table of a damaged file from the objects in it.
// Of several definitions of an object the one latest in the file wins; damaged ones are skipped.
#pragma once

#include <vector>

#include "pdf/file/xref_table.h"
#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

class XrefRepair {
 public:
  XrefRepair(PdfStore& doc, XRefTable& table) : doc_(doc), file_(*doc.GetStream()), table_(table) {}

  // Lists the objects stored in the file itself. Answers the last trailer that has a /Root, or
  // null.
  Ref<PdfDictionary> Scan(int64_t header_offset);
  // Lists the members of the object streams, which in an encrypted file takes the key.
  void ListObjectStreams();

 private:
  struct Head {
    uint32_t number = 0;
    int64_t offset = 0;
  };
  struct TrailerPlace {
    int64_t offset = 0;
    bool is_stream = false;
  };

  void FindObjects();
  void SkipStreamData();
  Ref<PdfDictionary> ReadTrailer(TrailerPlace place);
  void ListMembers(Head object_stream);

  PdfStore& doc_;
  FFs& file_;
  XRefTable& table_;
  // Both in the order of the file.
  std::vector<TrailerPlace> trailers_;
  std::vector<Head> object_streams_;
};

}  // namespace veltrip
