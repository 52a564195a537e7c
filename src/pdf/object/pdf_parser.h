// The recursive parser from tokens to objects. Most callers reach it through the Parse functions of
// the object classes; code that reads a file's structure uses it directly.
#pragma once

#include <array>
#include <optional>

#include "pdf/object/pdf_lexer.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {

class PdfParser {
 public:
  enum class Source {
    kText,          // has no references
    kInline,        // an inline image's dictionary, where a reference stands for null
    kObjectStream,  // has references
    kFile,          // has streams too, and its strings may be enciphered
  };

  // How deeply containers, and loads that need other objects, may nest.
  static constexpr int kMaxDepth = 128;

  struct Definition {
    PdfObjectId id;
    Ref<PdfItem> object;
  };

  // The source is the file when `stream` is the document's, else text.
  PdfParser(PdfStore* doc, FFs& stream);
  PdfParser(PdfStore* doc, FFs& stream, Source source)
      : doc_(doc), stream_(stream), source_(source) {}

  // Null at the end of a container. After an integer the stream may stand up to two tokens further.
  Ref<PdfItem> ReadObject();
  // "n g obj", if that comes next.
  std::optional<PdfObjectId> ReadHead();
  // The object after a head, or in an object stream. It gets the id, unless it is a reference.
  Ref<PdfItem> ReadBody(PdfObjectId id);
  // Head and body; raises SyntaxError when there is no head.
  Definition ReadDefinition();

  // These read on after the opening token.
  Ref<PdfString> ReadString();
  Ref<PdfHexString> ReadHexString();
  Ref<PdfArray> ReadArray();
  Ref<PdfDictionary> ReadDictionary();
  // When this raises, the dictionary keeps the entries read so far.
  void ReadEntries(PdfDictionary& dictionary);

  template <typename T>
  static Ref<T> WithParent(Ref<T> object, PdfItem* parent) {
    if (object) object->parent_ = parent;
    return object;
  }
  static Ref<PdfStream> ReadInlineImage(PdfStore* doc, FFs& content, Ref<FFs> data);

 private:
  struct Token {
    bool IsKeyword(std::string_view text) const {
      return kind == PdfToken::kKeyword && value.Text() == text;
    }

    PdfToken kind = PdfToken::kEnd;
    PdfTokenValue value;
  };

  // A token stays valid until two more have been looked at after it.
  const Token& Peek(size_t ahead = 0);
  const Token& Take();
  std::optional<PdfObjectId> ReadId(PdfToken keyword);
  bool EndsObject();
  Ref<PdfStream> ReadStream(PdfDictionary& dictionary);
  int& Depth() { return doc_ ? doc_->Depth() : own_depth_; }

  PdfStore* doc_ = nullptr;
  FFs& stream_;
  Source source_ = Source::kText;
  PdfObjectId owner_;  // of the object being read
  std::array<Token, 4> tokens_;
  size_t taken_ = 0;
  size_t scanned_ = 0;
  int own_depth_ = 0;
};

}  // namespace veltrip
