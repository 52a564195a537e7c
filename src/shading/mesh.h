// The parent of the mesh painters: a reader takes one triangle or patch after another from the
// mesh data, and each is subdivided until its parts are small or even enough to fill flat.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "geometry/arc.h"
#include "shading/shader.h"

namespace veltrip {

class Mesh : public Shader {
  GCO_CLASS(Mesh, Shader);

 public:
  // Moves to the next element; false at the end of the data. A new painter stands before the first.
  virtual bool ReadElement() = 0;

 protected:
  // The colour at a corner of an element.
  struct Corner {
    double parameter = 0;  // what the function made the colour from, if there is one
    ShadeColor color = {};
  };

  using Corners = std::initializer_list<const Corner*>;

  // However large an element, it is halved no more often than this.
  static constexpr int kMaxDepth = 13;
  // In steps of the page's work, beside the pieces painted and the functions evaluated: an element
  // read, and one split or looked at while it is subdivided.
  static constexpr uint64_t kElementCost = 4;
  static constexpr uint64_t kSplitCost = 4;

  explicit Mesh(ShaderSpec& spec);

  virtual void DrawElement() = 0;
  virtual void Rewind() { Seek(0); }

  // The values of one colour in the data.
  size_t ValuesPerColor() const { return has_function_ ? 1 : n_components_; }
  bool HasFunction() const { return has_function_; }
  double ColorTolerance() const { return color_tolerance_; }
  double Flatness() const { return flatness_; }
  size_t Remaining() const { return data_.size() - position_; }
  bool IsAtStart() const { return position_ == 0; }
  size_t Position() const { return position_; }
  void Seek(size_t position) { position_ = position; }
  // Check Remaining() before these.
  int ReadFlag();
  GxPoint ReadPoint();
  void ReadCorner(Corner& corner);

  Corner Average(Corners corners) const;
  // What the function makes of a parameter. Elements share vertices, and their halves share
  // corners, so a mesh meets the same parameters again and again; each is evaluated once.
  ShadeColor ColorAt(double parameter) const;
  // The summed difference of the values that the data gives.
  double Difference(const Corner& a, const Corner& b) const;
  bool AreClose(Corners corners) const;
  // The most that a value of one colour, or the parameter, differs from the other's, in steps of
  // the tolerance.
  double Spread(const Corner& a, const Corner& b) const;
  // The distance between the points in steps of the pieces.
  double Steps(GxPoint a, GxPoint b) const;
  // Whether the points are nearer than a step of the pieces, or than a device pixel.
  bool IsNear(GxPoint a, GxPoint b) const;
  // How often an element within the points may be halved: until its pieces would cover a device
  // pixel each, were they to share what the element covers. A long thin element, which the device
  // shows as a line of pixels however it folds, thus costs no more than the pixels of that line.
  int DepthFor(std::span<const GxPoint> points) const;
  // Whether the device draws the curve as the line between its ends.
  bool LooksStraight(const Bezier& curve) const;

 private:
  bool Prepare() override { return !data_.empty(); }
  void PaintPieces() override;
  double MeasureFlatness() const;
  double MeasurePixel() const;

  std::span<const double> data_;
  size_t position_ = 0;
  size_t n_components_ = 0;
  bool has_function_ = false;
  double flatness_ = 0;  // a step, as the sum of its width and height in shading space
  GxMatrix device_;      // to device space, without its translation
  double color_tolerance_ = 0;
  // The colours last made, each in the place that the bits of its parameter choose: the bits, then
  // the colour's values.
  mutable std::vector<uint64_t> known_parameters_;
  mutable std::vector<double> known_colors_;
};

}  // namespace veltrip
