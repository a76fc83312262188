// The discovery datagrams, built and read in one place.
#include "core/discovery.h"

#include <algorithm>

#include "core/encoding.h"
#include "core/text.h"

namespace chat {
namespace {

// Well-formed UTF-8 of at most `most` bytes, cut between two characters.
std::string Readable(std::string_view text, std::size_t most) {
  // Repair comes before the cut because a bad byte grows to the three bytes of U+FFFD: 63 bad
  // bytes become 189, cut back to 63, or 21 characters. The copy is made while the repaired text
  // that the prefix points into still exists.
  return std::string(Utf8Prefix(ValidUtf8(text), most));
}

// Readable, and no separator or control.
std::string Cleaned(std::string_view text, std::size_t most) {
  std::string out = Readable(text, most);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of multi-byte characters are 0x80 or above and so pass untouched; one byte replaces
    // one, which keeps the length within the limit.
    if (c == '|' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  return out;
}

bool Digits(std::string_view text, std::size_t most) {
  // The empty check is needed because all_of is true for no characters. The length limit also
  // bounds the number before ParseDecimal sees it.
  return !text.empty() && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The fields between "|", the head's included.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    // Empty fields are kept, so "a||b" gives three and an empty text gives one; ReadAnswer relies
    // on this to count fields.
    fields.push_back(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) return fields;
    start = bar + 1;
  }
}

bool Plain(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

std::string QuestionDatagram() {
  std::string question(kQuestionHead);
  question.resize(kQuestionSize, kQuestionPad);
  return question;
}

bool IsQuestion(std::string_view datagram) {
  if (datagram.size() != kQuestionSize || !datagram.starts_with(kQuestionHead)) return false;
  // The head takes 11 bytes, which leaves 245 pad bytes to compare.
  const std::string_view pad = datagram.substr(kQuestionHead.size());
  return std::all_of(pad.begin(), pad.end(), [](char c) { return c == kQuestionPad; });
}

bool IsDottedIPv4(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // A trailing dot leaves an empty part and fails here, while "1.2.3.4.5" passes each part and
    // fails on the count. Leading zeros are accepted, up to three digits a part.
    if (!Digits(part, 3) || ParseDecimal(part) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) return parts == 4;
    start = dot + 1;
  }
}

std::string AnswerDatagram(const HostFacts& facts) {
  std::string answer(kAnswerHead);
  answer += Cleaned(facts.name, kMostNameBytes);
  answer += '|';
  // The placeholder passes IsDottedIPv4, so an unusable address does not make the reader refuse
  // the whole answer.
  answer += IsDottedIPv4(facts.address) ? facts.address : "0.0.0.0";
  answer += '|';
  answer += std::to_string(facts.port);
  answer += '|';
  answer += std::to_string(std::clamp(facts.present, 0, kMostPresent));
  answer += '|';
  answer += Cleaned(facts.version, kMostVersionBytes);
  return answer;
}

std::optional<HostFacts> ReadAnswer(std::string_view datagram) {
  if (datagram.size() > kQuestionSize || !datagram.starts_with(kAnswerHead)) return std::nullopt;
  const std::vector<std::string_view> f = Fields(datagram.substr(kAnswerHead.size()));
  // A bar inside a name or version would make a sixth field, which is why AnswerDatagram replaces
  // it.
  if (f.size() != 5) return std::nullopt;
  const std::string_view name = f[0], address = f[1], port = f[2], present = f[3], version = f[4];
  if (name.empty() || name.size() > kMostNameBytes || !Plain(name)) return std::nullopt;
  if (!IsDottedIPv4(address)) return std::nullopt;
  // Digits runs first, so the value is at most 99999 when compared, and the cast to uint16_t below
  // loses nothing.
  if (!Digits(port, 5) || ParseDecimal(port) == 0 || ParseDecimal(port) > 65535) {
    return std::nullopt;
  }
  if (!Digits(present, 3) || ParseDecimal(present) > kMostPresent) return std::nullopt;
  if (version.empty() || version.size() > kMostVersionBytes || !Plain(version)) {
    return std::nullopt;
  }
  // The limits above were checked on the raw bytes; repairing bad UTF-8 can lengthen them, so both
  // texts are cut again.
  return HostFacts{Readable(name, kMostNameBytes), std::string(address),
                   static_cast<uint16_t>(ParseDecimal(port)), ParseDecimal(present),
                   Readable(version, kMostVersionBytes)};
}

bool AnswerLimiter::MayAnswer(uint32_t asker, uint32_t now) {
  // The second is a fixed window opened by a call, not a sliding one. Unsigned subtraction
  // survives the wrap of the tick count: from 0xFFFFFFF0 to 5 is 21 ms.
  if (!started_ || now - secondStart_ >= 1000) {
    started_ = true;
    secondStart_ = now;
    answersThisSecond_ = 0;
  }
  // Forget the askers whose pause is over; they are kept oldest first.
  while (!askers_.empty() && now - askers_.front().answeredAt >= kAskerPauseMs) {
    askers_.erase(askers_.begin());
  }
  // Both refusals return before anything is recorded, so asking again during the pause does not
  // prolong it.
  if (answersThisSecond_ >= kMostAnswersPerSecond) return false;
  if (std::any_of(askers_.begin(), askers_.end(),
                  [asker](const Asker& a) { return a.address == asker; })) {
    return false;
  }
  if (askers_.size() >= kMostAskersKept) askers_.erase(askers_.begin());
  askers_.push_back({asker, now});
  ++answersThisSecond_;
  return true;
}

}  // namespace chat
