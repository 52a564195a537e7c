// The content-stream interpreter. It draws the pages of one document on a PDi, and runs all that
// is nested in them: forms, soft masks, pattern cells, Type 3 glyphs and annotation appearances.
// A fault in the content or in a resource costs only the operator that meets it, with a warning.
// A request to abort ends the page, and so does a page that takes more work than the setting
// PdfPageWorkLimit allows, with a warning; what was drawn stays, and the interpreter is ready for
// the next.
#pragma once

#include <vector>

#include "graphics/dv_progress.h"
#include "pdf/content/content_cache.h"
#include "pdf/content/marked_content.h"
#include "pdf/content/operand_stack.h"
#include "pdf/content/pdf_res.h"
#include "pdf/content/pdi.h"
#include "pdf/font/glyph_drawer.h"

namespace veltrip {

class PdfDoc;
class PdfImage;
struct JpxFit;
class PdfPage;

class PdfDraw final : public Generic, public GlyphDrawer {
  GCO_CLASS(PdfDraw, Generic);

 public:
  // How deeply content streams may run inside one another.
  static constexpr int kMaxNesting = 48;
  // A counted pattern cell is cut after more operators than this.
  static constexpr int kMaxPatternOperators = 768;
  // The work of a page: each operator is a step of this cost, and each stream started one of
  // kStreamCost, about what each takes; painting costs as the driver weighs it. The default limit
  // lets a page take at most about a second and a half of work.
  static constexpr uint64_t kOperatorCost = 1;
  static constexpr uint64_t kStreamCost = 256;
  // An image read costs this, for its dictionary and the pipeline that is set up for it, however
  // few its samples and pixels.
  static constexpr uint64_t kImageCost = 1024;
  // A fault in the content, an operator that raises or operands that do not fit it, costs about
  // this, most of it in raising and catching the error.
  static constexpr uint64_t kFaultCost = 1024;
  // The bytes that the filters of a content stream decode, however few of them reach the
  // interpreter, cost a step for this many.
  static constexpr uint64_t kDecodedBytesPerStep = 4;
  static constexpr int32_t kDefaultPageWorkLimit = 50'000'000;

  // The document is borrowed.
  static Ref<PdfDraw> New(PdfDoc* doc) { return Make<PdfDraw>(doc); }
  explicit PdfDraw(PdfDoc* doc);

  // The interface is borrowed, and must be set before anything is drawn.
  void SetPDi(PDi* pdi) { pdi_ = pdi; }
  PDi* GetPDi() const { return pdi_; }
  // Where the steps are counted and the host hears of them; borrowed. Null for none.
  void SetProgress(DvProgress* progress) { progress_ = progress ? progress : &own_progress_; }
  DvProgress& GetProgress() const { return *progress_; }

  // Draws the content, which is opened here when none is given, then the annotations.
  void DrawPage(int index, PdfPage& page, Ref<FFs> contents = nullptr);
  void DrawAnnotations(PdfPage& page);

  // A form as it is, as the content of an open group, and as that of an open soft mask.
  void DrawForm(PdfStream& form);
  void DrawFormGroup(PdfStream& form);
  void DrawFormSoftMask(PdfStream& form);

  // Interprets content in a graphics state of its own. Names that `resources` lacks are sought in
  // those of the enclosing streams.
  void Run(PdfDictionary* resources, FFs& content);
  // The same for a stream object. One that is already running is skipped with a warning.
  void Run(PdfDictionary* resources, PdfStream& content);
  // As Run, for a procedure that may declare the metrics of a Type 3 glyph.
  void RunGlyph(PdfDictionary* resources, PdfStream& procedure) override;
  // As Run, cut after kMaxPatternOperators.
  void RunPattern(PdfDictionary* resources, PdfStream& content);
  // As Run, with no pattern cell inside it cut. It must not be called within a counted cell.
  void RunUncounted(PdfDictionary* resources, PdfStream& content);
  // Positive inside counted cells, -1 inside an uncounted run, otherwise 0.
  int InPattern() const { return pattern_state_; }
  // Whether the page has taken more work than its limit allows, so that nothing more is drawn.
  bool PageEnded() const { return page_ended_; }

  // Runs `work` for content that stands on its own, as a pattern cell or a soft mask does: what
  // hides or restricts the enclosing stream does not reach into it.
  void Detached(bool colors_locked, FunctionRef<void()> work);

  // The transformation with which the running stream began. Its patterns are placed by it.
  const GxMatrix& GetStreamMatrix() const { return stream_.matrix; }
  void SetStreamMatrix(const GxMatrix& matrix) { stream_.matrix = matrix; }

  // Whether "/Artifact" sections are left unpainted, from the next page on. Answers the old value.
  bool SetFlag(bool skip_artifacts) { return std::exchange(skip_artifacts_, skip_artifacts); }

 private:
  struct Operators;
  class DecodingWatch;

  // What each running stream has for itself.
  struct StreamState {
    FFs* content = nullptr;
    Ref<FFs> resumed;  // the content after an inline image, when that is read from a copy
    PdfRes* resources = nullptr;
    GxMatrix matrix;
    int open_saves = 0;
    int compatibility_depth = 0;
    bool colors_locked = false;  // it paints in a colour given from outside
    bool in_glyph = false;
    bool stopped = false;
  };

  void DrawPageContent(PdfPage& page, Ref<FFs> contents);
  bool NeedsPageGroup(PdfPage& page, bool annotations, const Clr* space);
  Ref<Clr> PageGroupSpace(PdfPage& page) const;
  void DrawAnnotation(PdfAnnot& annotation);
  void DrawAppearance(PdfStream& appearance, const GxRect& rect);

  void Interpret();
  std::optional<std::string_view> ReadUntilKeyword();
  void Execute(std::string_view keyword);
  // Counts a fault, and reports it unless the page has reported enough of them.
  void Warn(std::string_view message);
  // The same for damage that something raised: what it cut short, and the error.
  void Warn(std::string_view what, const ErrorRecord& damage);
  // Counts a step, and ends the page once it has cost more than its limit.
  void CountWork(uint64_t cost);
  void CountPatternOperator();

  void DoXObject(const std::string& name);
  Ref<PdfImage> ReadImage(FunctionRef<Ref<PdfImage>()> read);
  JpxFit ImageFit() const;
  void DoImage(std::string_view name, PdfStream& stream);
  void DoInlineImage();
  void DoForm(std::string_view name, PdfStream& form);
  bool NeedsGroup(PdfStream& form, uint32_t flags, const Clr* space) const;
  void DoShading(std::string_view name);
  void SelectFont(std::string_view name, Ref<Fnt> font, double size);

  void ApplyExtGState(std::string_view name);
  void ApplyTransparency(PdfDictionary& state);
  void DefineSoftMask(PdfDictionary& mask);
  int GroupComponents(PdfDictionary& group, int fallback) const;
  Ref<Clr> GroupSpace(PdfDictionary& group) const;
  bool BlendsApart(const Clr* space) const;

  // The part of the user space that can be painted.
  GxRect VisibleBox() const;
  GxRect VisiblePartOf(PdfStream& form) const;

  PdfDoc* doc_ = nullptr;
  PDi* pdi_ = nullptr;
  DvProgress own_progress_;
  DvProgress* progress_ = &own_progress_;
  bool page_ended_ = false;  // by its limit: no more operators run
  bool skip_artifacts_ = false;

  PdfPage* page_ = nullptr;
  GxRect page_box_ = {};  // in default user space
  GxMatrix unit_matrix_;
  MarkedContent marks_;
  ContentCache content_cache_;

  OperandStack operands_;
  StreamState stream_;
  std::vector<const PdfStream*> running_;
  int nesting_ = 0;
  int pattern_state_ = 0;
  int pattern_operators_ = 0;
  int warnings_ = 0;  // of the page
  // The alphas at the entry of a group that had to be drawn flat; they scale those set inside it.
  AlphaState flattened_alpha_;
};

}  // namespace veltrip
