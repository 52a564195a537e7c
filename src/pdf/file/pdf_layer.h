// One unit of optional content: a group, a membership dictionary over groups, or the layer
// dictionary of an illustration program. Each belongs to its dictionary and lives with the
// document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/file/pdf_services.h"
#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

class PdfPage;

// The bits of PdfLayer::GetFlags.
inline constexpr uint32_t kPdfLayerVisible = 0x01;
inline constexpr uint32_t kPdfLayerPrint = 0x04;
inline constexpr uint32_t kPdfLayerExport = 0x08;
inline constexpr uint32_t kPdfLayerListed = 0x10;

class PdfLayer : public Generic {
  GCO_CLASS(PdfLayer, Generic);

 public:
  explicit PdfLayer(PdfDictionary& dictionary);

  // The layer the dictionary already has, or a new one for /Type /OCG and /OCMD; else null.
  static PdfLayer* New(PdfDictionary* dictionary);

  PdfDictionary& GetDictionary() const { return *dictionary_; }
  virtual bool IsVisible() const { return visible_; }
  virtual bool IsLocked() const { return false; }
  void SetVisible(bool visible) { visible_ = visible; }
  uint32_t GetFlags() const;
  // 8-bit text, or UTF-16 in the machine's order behind a byte-order mark. It is followed in memory
  // by a zero 16-bit unit, and stays where it is for the life of the document.
  std::optional<std::string_view> GetName() const;
  // The position in the document's list of layers; -1 when it is not listed.
  int GetOrderIndex() const { return order_index_; }
  void SetOrderIndex(int index) { order_index_ = index; }

  // Marks the content written between these two as belonging to the layer.
  virtual void EmitBegin(PdfPage& page, PdfMarkedContentSink& sink);
  virtual void EmitEnd(PdfMarkedContentSink& sink);

 protected:
  void SetName(std::string_view name);

 private:
  PdfDictionary* dictionary_ = nullptr;
  std::string padded_name_;  // empty for a layer without a name
  int order_index_ = -1;
  bool visible_ = true;
  bool print_ = true;
  bool export_ = true;
};

// Visible by a policy over several groups.
class PdfOCMD final : public PdfLayer {
  GCO_CLASS(PdfOCMD, PdfLayer);

 public:
  explicit PdfOCMD(PdfDictionary& dictionary);

  bool IsVisible() const override;
  // The one group that this merely stands for, or else itself.
  PdfLayer* GetMember();

 private:
  std::string JoinMemberNames() const;

  std::vector<PdfLayer*> members_;  // null for a member that is no group
  bool listed_ = false;             // the members are an array, which may be empty
  bool any_ = true;                 // one matching member is enough
  bool target_ = true;              // the visibility that members must have to match
};

// A layer given by /Title and /Visible, in a document without optional content.
class PdfAILayer final : public PdfLayer {
  GCO_CLASS(PdfAILayer, PdfLayer);

 public:
  explicit PdfAILayer(PdfDictionary& dictionary);
  static PdfAILayer* New(PdfDictionary& dictionary);

  bool IsLocked() const override { return !editable_; }
  // Such layers cannot be written: these raise Unimplemented.
  void EmitBegin(PdfPage& page, PdfMarkedContentSink& sink) override;
  void EmitEnd(PdfMarkedContentSink& sink) override;

 private:
  bool editable_ = true;
};

}  // namespace veltrip
