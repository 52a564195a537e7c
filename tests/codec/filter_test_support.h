// Drives filters in awkward ways: sources that trickle, and writes of uneven sizes.
#pragma once

#include <functional>
#include <random>
#include <string>

#include "support/test_support.h"

namespace veltrip {

using FilterOpener = std::function<Ref<FFs>(Ref<FFs>, StreamMode)>;

// Delivers its data a few bytes at a time.
class TrickleStream final : public FFs {
  GCO_CLASS(TrickleStream, FFs);

 public:
  TrickleStream(std::string_view data, size_t step)
      : FFs(FFS_READ, step), source_(StreamOf(data)) {}

 private:
  int Fill() override { return Deliver(source_->Read(WholeBuffer())); }

  Ref<FFs> source_;
};

inline std::string Decoded(const FilterOpener& open, std::string_view data, size_t step = 4096) {
  return ReadToEnd(*open(Make<TrickleStream>(data, step), FFS_READ));
}

inline std::string Encoded(const FilterOpener& open, std::string_view data, size_t step = 4096) {
  const Ref<FFsBuf> out = FFsBuf::NewOwnedWriter(16);
  const Ref<FFs> filter = open(out, FFS_WRITE);
  for (size_t at = 0; at < data.size(); at += step) filter->PutString(data.substr(at, step));
  filter->Close();
  return std::string(AsText(out->GetBuffer()));
}

// Noise with runs of zeros, ones and other bytes in it.
inline std::string SampleData(size_t size) {
  std::mt19937 random(size);
  std::string data;
  while (data.size() < size) {
    const char choices[] = {0, -1, static_cast<char>(random()), static_cast<char>(random())};
    const size_t run = random() % 40 == 0 ? random() % 400 : 1;
    data.append(run, choices[random() % 4]);
  }
  return data.substr(0, size);
}

}  // namespace veltrip
