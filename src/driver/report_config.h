// The configuration of the request report: what it prints, and which requests it keeps from the
// driver.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "stream/ffs.h"

namespace veltrip {

// In the order of the configuration's lines. Those that name a request also index its counter.
enum class ReportTopic {
  kTallies,
  kFontsChecked,
  kOpen,
  kCapabilities,
  kClose,
  kPage,
  kColor,
  kClip,
  kLine,
  kPoly,
  kPolyBounds,
  kFont,
  kText,
  kTextData,
  kChar,
  kImgStr,
  kImgEnd,
  kImgRow,
  kOther,
  kCount,
};

inline constexpr size_t kReportTopicCount = static_cast<size_t>(ReportTopic::kCount);

// Chooses among the requests of one kind by their numbers. Of the words, "i" and "e" include and
// exclude the requests that follow, "s" and "h" show and hide them; "*", "N" and "N-M" name them.
class RequestFilter {
 public:
  // A word of any other form gives the filter that passes everything. Words past the room that a
  // list is stored in (512 bytes: one for a word, four more for each number) are left out.
  static RequestFilter Parse(std::string_view words);

  bool Sends(int32_t number) const { return Decide(number, 'i', 'e'); }
  bool Prints(int32_t number) const { return Decide(number, 's', 'h'); }

 private:
  struct Rule {
    char mode = 0;
    int32_t first = 0;
    int32_t last = 0;
  };

  bool Decide(int32_t number, char yes, char no) const;

  std::vector<Rule> rules_;
};

class ReportConfig {
 public:
  // Nothing when the file asks for no report.
  static std::optional<ReportConfig> Read(FFs& file);

  bool Prints(ReportTopic topic) const { return topics_[static_cast<size_t>(topic)]; }
  const RequestFilter& Filter(ReportTopic topic) const {
    return filters_[static_cast<size_t>(topic)];
  }

 private:
  void ReadDetails(FFs& file);

  std::bitset<kReportTopicCount> topics_;
  std::array<RequestFilter, kReportTopicCount> filters_;
};

}  // namespace veltrip
