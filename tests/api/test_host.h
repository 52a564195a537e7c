// A small host for tests. It reaches the library through the public headers alone.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "veltrip/veltrip.h"

namespace veltrip {

using Pixel = std::vector<int>;

// A copy of a target's pixels.
struct Picture {
  static Picture Of(RipTarget* target) {
    ObjectHeader* buffer = VeltRIP_GetTargetBuf(target);
    const ImageInfo* info =
        GCO_METHOD(ImageInfo * (*)(ObjectHeader*), buffer, IMAGE_GET_INFO)(buffer);
    Picture picture = {info->Width, info->NComponents, {}};
    for (int y = 0; y < info->Height; ++y) {
      const uint8_t* row =
          GCO_METHOD(uint8_t * (*)(ObjectHeader*, int), buffer, IMAGE_ROW)(buffer, y);
      std::vector<int>& samples = picture.rows.emplace_back(info->Width * info->NComponents);
      for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = info->BitsPerComponent == 8 ? row[i] : row[2 * i] | row[2 * i + 1] << 8;
      }
    }
    return picture;
  }

  // Without alpha. Like a page, counts y upward from the bottom.
  Pixel At(int x, int y) const {
    const auto first = rows.at(rows.size() - 1 - y).begin() + x * components;
    return {first, first + components - 1};
  }
  int AlphaAt(int x, int y) const { return rows.at(rows.size() - 1 - y)[(x + 1) * components - 1]; }

  friend bool operator==(const Picture&, const Picture&) = default;
  friend void PrintTo(const Picture& picture, std::ostream* out) {
    for (const std::vector<int>& row : picture.rows) {
      *out << '\n';
      for (int x = 0; x < picture.width; ++x)
        *out << "#%+-."[(row[x * picture.components + 1] & 255) / 52];
    }
  }

  int width = 0;
  int components = 0;
  std::vector<std::vector<int>> rows;  // top first
};

inline const Pixel kWhite = {255, 255, 255};
inline const Pixel kBlack = {0, 0, 0};
inline const Pixel kRed = {255, 0, 0};
inline const Pixel kGreen = {0, 255, 0};
inline const Pixel kBlue = {0, 0, 255};

// One pixel to a point.
inline TargetSpec SpecOf(int width, int height, int colors = 3, int bits = 8) {
  TargetSpec spec{};
  spec.Info.Width = spec.PageWidth = width;
  spec.Info.Height = spec.PageHeight = height;
  spec.Info.NComponents = colors + 1;
  spec.Info.BitsPerComponent = bits;
  spec.XResolution = spec.YResolution = 72;
  return spec;
}

// A PDF document of 40 by 30 points with one page for each content stream. `objects` are numbered
// from 3. It has no cross-reference table, so the reader builds one.
inline std::string PdfOf(const std::vector<std::string>& pages, const std::string& resources = "",
                         const std::vector<std::string>& objects = {},
                         const std::string& catalog = "", const std::string& page_entries = "") {
  std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R " + catalog + " >>", ""};
  all.insert(all.end(), objects.begin(), objects.end());
  std::string kids;
  for (const std::string& content : pages) {
    all.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                  "\nendstream");
    all.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 30] /Resources << " + resources +
                  " >> /Contents " + std::to_string(all.size()) + " 0 R " + page_entries + " >>");
    kids += std::to_string(all.size()) + " 0 R ";
  }
  all[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  std::string file = "%PDF-1.5\n";
  for (size_t i = 0; i < all.size(); ++i) {
    file += std::to_string(i + 1) + " 0 obj\n" + all[i] + "\nendobj\n";
  }
  return file + "trailer\n<< /Root 1 0 R /Size " + std::to_string(all.size() + 1) + " >>\n%%EOF\n";
}

// A document in memory with one target.
class Job {
 public:
  explicit Job(std::string text, const TargetSpec& spec = SpecOf(40, 30)) : text_(std::move(text)) {
    document = VeltRIP_OpenBuffer(text_.data(), static_cast<int32_t>(text_.size()), nullptr);
    target = VeltRIP_CreateTarget(document, nullptr, &spec);
  }
  Job(RipDocument* opened, const TargetSpec& spec)
      : document(opened), target(VeltRIP_CreateTarget(opened, nullptr, &spec)) {}
  Job(const Job&) = delete;
  ~Job() {
    VeltRIP_CloseTarget(target);
    VeltRIP_CloseFile(document);
  }

  int DrawNext() { return VeltRIP_DrawNextPage(document, target); }
  Picture Draw(int page = 0) {
    VeltRIP_SetNextPage(document, nullptr, page);
    EXPECT_EQ(DrawNext(), VELTRIP_OK);
    return Picture::Of(target);
  }
  // The bands of a page, put together.
  Picture DrawBands(int page = 0) {
    VeltRIP_SetNextPage(document, nullptr, page);
    int result = VeltRIP_DrawFirstBand(document, target);
    Picture whole = Picture::Of(target);
    while (result == VELTRIP_OK &&
           (result = VeltRIP_DrawNextBand(document, target)) == VELTRIP_OK) {
      for (const std::vector<int>& row : Picture::Of(target).rows) whole.rows.push_back(row);
    }
    EXPECT_EQ(result, VELTRIP_NOTHING_TO_DRAW);
    whole.rows.resize(VeltRIP_GetTargetSpec(target)->PageHeight);
    return whole;
  }

 private:
  std::string text_;

 public:
  RipDocument* document = nullptr;
  RipTarget* target = nullptr;
};

// Keeps the runtime started, and the banner off.
class ApiTest : public testing::Test {
 protected:
  ApiTest() {
    GCO_Init();
    ini_SetBool("PSIShowStartupMessage", 0);
  }
  ~ApiTest() override { GCO_Done(); }
};

}  // namespace veltrip
