// Reads a file's cross-reference sections, tables and streams alike, from the newest to the oldest.
// It checks little and raises at any damage: its caller then repairs the file.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "pdf/file/xref_table.h"
#include "pdf/object/pdf_dictionary.h"
#include "pdf/object/pdf_stream.h"

namespace veltrip {

class XrefLoader {
 public:
  struct Result {
    Ref<PdfDictionary> trailer;
    int64_t gap = 0;  // between the furthest trailer of a table and the keyword "startxref"
  };

  XrefLoader(PdfStore& doc, XRefTable& table, int64_t header_offset)
      : doc_(doc), file_(*doc.GetStream()), table_(table), header_offset_(header_offset) {}

  Result Load();

 private:
  enum class Override { kNothing, kFreeEntries };
  // An entry of a section that comes after a section left to be read later, to be entered once the
  // file is no longer being read for sections.
  struct Deferred {
    uint32_t number;
    XRefEntry entry;
    Override override;
    size_t sections;  // how many sections left to be read later come before it
  };

  std::string ReadAt(int64_t offset, size_t count);
  void SeekTo(int64_t offset);
  int64_t FindEndMarker();
  int64_t FindStartXref();
  bool SectionStartsAt(int64_t offset);

  Ref<PdfDictionary> ReadSection(int64_t offset);
  void ReadTable();
  Ref<PdfDictionary> ReadTrailer();
  Ref<PdfStream> ReadStream(int64_t offset, Override override);
  bool ReadRecords(FFs& data, const std::vector<int>& widths, int64_t first, int64_t count,
                   Override override);
  bool LeavesForLater(int64_t first, int64_t count);
  void Enter(int64_t number, const XRefEntry& entry, Override override);
  void Validate(uint32_t number);
  void RequireObjectStreamsInFile();

  PdfStore& doc_;
  FFs& file_;
  XRefTable& table_;
  int64_t header_offset_ = 0;
  int64_t adjustment_ = 0;  // the header's offset, in a file whose offsets count from there
  int64_t file_length_ = 0;
  int64_t startxref_position_ = 0;
  int64_t furthest_trailer_end_ = 0;
  bool lists_object_streams_ = false;  // some entry lies in an object stream
  std::vector<Deferred> deferred_;
  int64_t records_kept_ = 0;  // of streams, for sections read later
};

}  // namespace veltrip
