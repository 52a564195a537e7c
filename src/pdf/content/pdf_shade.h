// A PDF shading: its description, read from a dictionary or stream, and the painter that breaks it
// into pieces on a drawing interface.
#pragma once

#include "pdf/content/pdf_grad.h"
#include "pdf/object/pdf_dictionary.h"
#include "shading/shader.h"

namespace veltrip {

class PdfShaderSpec final : public ShaderSpec {
  GCO_CLASS(PdfShaderSpec, ShaderSpec);

 public:
  static constexpr int kMaxFunctions = 4;

  // Null, after a warning, when the object is no valid shading. The object is borrowed.
  static Ref<PdfShaderSpec> New(PdfDictionary& object);

  // Shading space is the user space of the interface. Both are borrowed; the painting counts its
  // work into the page's progress, when there is one.
  void SetPDi(PDi* pdi, DvProgress* progress) {
    pdi_ = pdi;
    progress_ = progress;
  }
  PDi* GetPDi() const { return pdi_; }
  DvProgress* GetProgress() const { return progress_; }

  std::optional<std::vector<double>> GetNumbers(std::string_view key) override;
  int GetInt(std::string_view key) override { return object_.GetInt(key, 0); }
  GxMatrix GetMatrix() const override { return pdi_->GetMatrix(); }

 private:
  PdfShaderSpec(PdfDictionary& object, ShadingType type, Ref<Clr> space, const GxRect& box,
                std::vector<Ref<Function>> functions);

  static Ref<PdfShaderSpec> Read(PdfDictionary& object);

  PdfDictionary& object_;
  PDi* pdi_ = nullptr;
  DvProgress* progress_ = nullptr;
};

class PdfShade final : public Generic {
  GCO_CLASS(PdfShade, Generic);

 public:
  // As PdfShaderSpec::New. The shading is kept on its object.
  static Ref<PdfShade> New(PdfDictionary& object);
  explicit PdfShade(Ref<PdfShaderSpec> spec);

  PdfShaderSpec& GetSpec() const { return *spec_; }
  void SetPDi(PDi* pdi, DvProgress* progress) { spec_->SetPDi(pdi, progress); }

  // Paints the description's extent in pieces.
  void Paint();
  // Paints what lies within `area` of user space and within the clip, natively where the interface
  // can. `path`, if there is one, is already part of the clip.
  void PaintArea(const GxRect& area, const Pth* path, FillRule rule);

 private:
  Ref<PdfShaderSpec> spec_;
  Ref<PdfGrad> output_;
  Ref<Shader> painter_;
};

}  // namespace veltrip
