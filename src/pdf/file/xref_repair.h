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
  // For a file whose trailers are lost or lead nowhere: one that leads to the catalog latest in
  // the file, found by its /Type, or null when there is none with pages. Raises SyntaxError for
  // an encrypted file, whose key cannot be made without a trailer.
  Ref<PdfDictionary> TrailerOfCatalog();

 private:
  struct Head {
    uint32_t number = 0;
    int64_t offset = 0;
  };
  struct TrailerPlace {
    int64_t offset = 0;
    bool is_stream = false;
  };
  // The object that may be a catalog, and where its definition lies: its own place in the file,
  // or that of its object stream.
  struct Candidate {
    int64_t offset = 0;
    uint32_t number = 0;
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
  std::vector<Candidate> catalogs_;
  bool has_encryption_ = false;  // an encryption dictionary was seen
};

}  // namespace veltrip
