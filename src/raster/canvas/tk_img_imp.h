// The default image plug-in. It sorts images by their mask, converts their samples to what the
// raster takes, and offers them to the entry points of a subclass. What none takes is emulated.
#pragma once

#include "image/image.h"
#include "raster/canvas/tk_plugins.h"

namespace veltrip {

// Takes 16-bit samples from big-endian to the order of the machine, or back; others pass.
Ref<ImageSource> tk_ToMachineOrder(const Ref<ImageSource>& rows);

class tk_IMGImp : public tk_IMG {
 public:
  tk_ImageCaps GetCaps() const override { return {}; }
  bool DrawImage(tk_Canvas& canvas, Image& image, const tk_ImagePlace& place,
                 const tk_TwoColors* colors) override;

 protected:
  // One image on its way.
  struct Job {
    tk_Canvas& canvas;
    tk_ImagePlace place;  // the first row lies where the unit square's y is 0
  };
  using Rows = const Ref<ImageSource>&;

  // An entry point that answers false has read nothing, and the next simpler one is tried. Colours
  // are in the raster's model and depth, 16-bit samples in the machine's order.
  virtual bool DrawColorImage(const Job&, Rows) { return false; }
  virtual bool DrawTwoColourMask(const Job&, Rows, const tk_TwoColors&) { return false; }
  // Clear bits are painted with the fill colour.
  virtual bool DrawStencilMask(const Job&, Rows) { return false; }
  // Bytes of coverage for the fill colour.
  virtual bool DrawSoftStencil(const Job&, Rows) { return false; }
  // The mask has the image's size. Set bits hide pixels; deeper samples are opacities.
  virtual bool DrawMaskedImage(const Job&, Rows, Rows /*mask*/) { return false; }
  virtual bool DrawSoftMaskedImage(const Job&, Rows, Rows /*mask*/) { return false; }
  // The samples are still raw, as the ranges of the image's key need them.
  virtual bool DrawColorKeyImage(const Job&, Rows) { return false; }
  // Pixels with premultiplied alpha: the last resort for all images but stencils.
  virtual bool DrawConvertedImage(const Job&, Rows) { return false; }

 private:
  void DrawBilevel(const Job& job, Rows rows, const tk_TwoColors* colors);
  void DrawColor(const Job& job, Rows rows);
  void DrawStencil(const Job& job, Rows rows);
  void DrawCoverageRows(const Job& job, Rows rows);
  void DrawMasked(const Job& job, Rows rows);
  void DrawWithAlpha(const Job& job, Rows rows);

  tk_TwoColors ColorsOf(const Image& bilevel) const;
  Ref<ImageSource> ToDeviceColors(Rows rows) const;
};

}  // namespace veltrip
