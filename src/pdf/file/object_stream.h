// Object streams: streams whose data is a list of (number, offset) pairs followed by the objects.
// Each is decoded once, and its members are parsed one by one as they are asked for.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "pdf/object/pdf_stream.h"

namespace veltrip {

class PdfObjStm {
 public:
  struct Member {
    uint32_t number = 0;
    size_t offset = 0;  // in the decoded data
  };

  // Raises SyntaxError for a malformed list of members.
  explicit PdfObjStm(PdfStream& stream);

  std::span<const Member> Members() const { return members_; }
  size_t Size() const { return data_.size(); }
  // Whether the decoded data hold the text anywhere.
  bool Mentions(std::string_view text) const;
  // The index is only a hint. Null when the stream has no such member.
  Ref<PdfItem> GetObject(uint32_t number, int64_t index) const;

 private:
  PdfStore* doc_ = nullptr;
  Buffer<uint8_t> data_;
  std::vector<Member> members_;
};

// The decoded object streams of a document, up to a total size.
class PdfObjStmCache {
 public:
  // Valid until the next call.
  const PdfObjStm& Get(PdfStream& stream);
  void Clear();

 private:
  std::unordered_map<uint32_t, PdfObjStm> streams_;
  size_t total_size_ = 0;
};

}  // namespace veltrip
