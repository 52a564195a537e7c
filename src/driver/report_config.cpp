/*
 * Reads the report's settings line by line: first a level, then, for a level other than 0, 1 or 2,
 * one yes-or-no line per topic followed by filter lines. Each filter line becomes a list of rules,
 * which Decide later runs through in order for a request's number.
 */
#include "driver/report_config.h"

#include <string>
#include <utility>

#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr size_t kMaxLineLength = 255;
constexpr int kSummaryLevel = 1;
constexpr int kFullLevel = 2;

constexpr std::pair<std::string_view, ReportTopic> kFilterKeys[] = {
    {"clip:", ReportTopic::kClip},         {"line:", ReportTopic::kLine},
    {"poly:", ReportTopic::kPoly},         {"text:", ReportTopic::kText},
    {"textdata:", ReportTopic::kTextData}, {"img:", ReportTopic::kImgStr},
    {"font:", ReportTopic::kFont},         {"char:", ReportTopic::kChar}};

// The next line that is not empty, without its comment.
std::optional<std::string> ReadLine(FFs& file) {
  // Only a line that is empty as read is skipped. One that holds just a comment comes back as an
  // empty string and still takes its place in the sequence.
  std::string line;
  while (FFS_ReadLine(file, line, kMaxLineLength)) {
    if (line.empty()) continue;
    return std::string(TrimRight(std::string_view(line).substr(0, line.find(';'))));
  }
  return std::nullopt;
}

}  // namespace

// For example, "e * i 5-9" gives the rules exclude 0 to INT32_MAX, then include 5 to 9, so request
// 7 is sent and request 3 is not. It takes 1 + 1 + 1 + 9 = 12 bytes of the room.
RequestFilter RequestFilter::Parse(std::string_view words) {
  // A list is kept in this many bytes: one for a word, and four more for each number in it.
  constexpr size_t kMaxStored = 512;
  constexpr size_t kWordBytes = 1;
  constexpr size_t kNumberBytes = 4;
  RequestFilter filter;
  char mode = 0;
  size_t stored = 0;
  bool full = false;
  // Once a word does not fit, full stays set, so a shorter word after it is left out as well. Mode
  // words, and ranges that come before any mode word, use up room but add no rule.
  const auto keep = [&](size_t numbers, const Rule& rule) {
    const size_t bytes = kWordBytes + numbers * kNumberBytes;
    full = full || stored + bytes > kMaxStored;
    if (full) return;
    stored += bytes;
    if (rule.mode != 0) filter.rules_.push_back(rule);
  };
  for (std::string_view word : SplitWords(words)) {
    if (word.size() == 1 && Contains("iesh", ToLower(word))) {
      keep(0, {});
      if (!full) mode = static_cast<char>(ToLower(word[0]));
    } else if (word == "*") {
      keep(0, {mode, 0, INT32_MAX});
    } else if (const std::optional<int32_t> first = ParseInt(TakeUntil(word, '-'))) {
      const std::optional<int32_t> last = ParseInt(word);
      keep(last ? 2 : 1, {mode, *first, last.value_or(*first)});
    } else {
      return {};
    }
  }
  return filter;
}

// The last matching rule wins, and a number that no rule matches passes. Rules of the other pair
// of modes are ignored, so one list can serve both sending and printing.
bool RequestFilter::Decide(int32_t number, char yes, char no) const {
  bool answer = true;
  for (const Rule& rule : rules_) {
    const bool applies = rule.mode == yes || rule.mode == no;
    if (applies && number >= rule.first && number <= rule.last) answer = rule.mode == yes;
  }
  return answer;
}

std::optional<ReportConfig> ReportConfig::Read(FFs& file) {
  // A missing first line, or one that is not a number, counts as level 0.
  const int level = ParseInt(ReadLine(file).value_or("")).value_or(0);
  if (level == 0) return std::nullopt;
  ReportConfig config;
  if (level == kFullLevel) {
    config.topics_.set();
  } else if (level == kSummaryLevel) {
    for (const ReportTopic topic : {ReportTopic::kTallies, ReportTopic::kFontsChecked,
                                    ReportTopic::kOpen, ReportTopic::kCapabilities}) {
      config.topics_.set(static_cast<size_t>(topic));
    }
  } else {
    config.ReadDetails(file);
  }
  return config;
}

// The topic lines are read in the order of ReportTopic, so a change to that enum changes which
// line sets which topic. Topics past the end of the file are off.
void ReportConfig::ReadDetails(FFs& file) {
  for (size_t topic = 0; topic < kReportTopicCount; ++topic) {
    topics_[topic] = StartsWithIgnoreCase(ReadLine(file).value_or(""), "y");
  }
  while (const std::optional<std::string> line = ReadLine(file)) {
    std::string_view words = *line;
    const std::string_view first_word = TakeWord(words);
    for (const auto& [key, topic] : kFilterKeys) {
      // A later line with the same key replaces the earlier filter, and lines with an unknown key
      // are passed over.
      if (first_word == key) filters_[static_cast<size_t>(topic)] = RequestFilter::Parse(words);
    }
  }
}

}  // namespace veltrip
