// The message grammar of both directions, read from the front of a received stream.
#include "core/framing.h"

#include <span>
#include <string_view>

namespace chat {
namespace {

constexpr char kBar = '|';
constexpr std::string_view kDataRequest = "DATA?";  // the one keyword without fields

// A keyword and the number of fields its messages have, the keyword counted; 0 for BOOT,
// whose order (field 2) decides.
struct Kind {
  std::string_view keyword;
  int fields;
};

constexpr Kind kToHostKinds[] = {{"MESSAGE_PERSONAL", 3}, {"MESSAGE", 2}, {"BOOT", 0}};
constexpr Kind kToClientKinds[] = {{"COLOR", 3}, {"BOOT", 0}};

// Orders towards a client that carry fields; every other order is the last field itself.
constexpr Kind kOrdersWithFields[] = {{"CLIENT_NEW", 5}, {"CLIENT_DOUBLE", 3}};
// The orders without fields: a stream that ends in the first letters of one is unfinished.
constexpr std::string_view kToHostOrders[] = {"CLIENT_CLOSE", "CLIENT_EXIT"};
constexpr std::string_view kToClientOrders[] = {"SERVER_CLOSE", "SERVER_EXIT", "CLIENT_KICK"};

std::span<const Kind> KindsOf(Direction direction) {
  if (direction == Direction::kToHost) return kToHostKinds;
  return kToClientKinds;
}

bool IsPrefixOf(std::string_view part, std::string_view whole) {
  return part.size() < whole.size() && whole.substr(0, part.size()) == part;
}

// The keyword that `text` ends with, or empty. No keyword is the end of another, so at most
// one matches.
std::string_view KeywordAtEnd(std::string_view text, Direction direction) {
  for (const Kind& kind : KindsOf(direction)) {
    if (text.ends_with(kind.keyword)) return kind.keyword;
  }
  return {};
}

// The last field starts at `from`: it ends where a "|" shows the next keyword right before
// it. A "|" without a keyword before it only comes from a peer that sent more fields than
// are read; those stay with this message.
FrontMessage LastFieldFrom(std::string_view stream, std::size_t from, Direction direction) {
  for (std::size_t bar = stream.find(kBar, from); bar != std::string_view::npos;
       bar = stream.find(kBar, bar + 1)) {
    const std::string_view keyword = KeywordAtEnd(stream.substr(from, bar - from), direction);
    if (!keyword.empty()) return {bar - keyword.size(), FrontState::kWhole};
  }
  return {stream.size(), FrontState::kOpenEnd};
}

// Fields from `from` on, `count` of them, the last one open-ended.
FrontMessage FieldsFrom(std::string_view stream, std::size_t from, int count, Direction direction) {
  for (int field = 1; field < count; ++field) {
    const std::size_t bar = stream.find(kBar, from);
    if (bar == std::string_view::npos) return {stream.size(), FrontState::kIncomplete};
    from = bar + 1;
  }
  return LastFieldFrom(stream, from, direction);
}

// A BOOT message; `from` is where its order begins.
FrontMessage BootFrom(std::string_view stream, std::size_t from, Direction direction) {
  const std::size_t bar = stream.find(kBar, from);
  const std::string_view order =
      stream.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
  if (bar == std::string_view::npos) {
    const std::span<const std::string_view> orders =
        direction == Direction::kToHost ? std::span<const std::string_view>(kToHostOrders)
                                        : std::span<const std::string_view>(kToClientOrders);
    for (std::string_view known : orders) {
      if (IsPrefixOf(order, known)) return {stream.size(), FrontState::kIncomplete};
    }
  }
  if (direction == Direction::kToClient) {
    for (const Kind& withFields : kOrdersWithFields) {
      if (bar != std::string_view::npos && order == withFields.keyword) {
        return FieldsFrom(stream, from, withFields.fields - 1, direction);
      }
      if (bar == std::string_view::npos &&
          (order == withFields.keyword || IsPrefixOf(order, withFields.keyword))) {
        return {stream.size(), FrontState::kIncomplete};
      }
    }
  }
  return LastFieldFrom(stream, from, direction);
}

}  // namespace

FrontMessage MeasureFront(std::string_view stream, Direction direction) {
  if (direction == Direction::kToClient) {
    if (stream.starts_with(kDataRequest)) return {kDataRequest.size(), FrontState::kWhole};
    if (IsPrefixOf(stream, kDataRequest)) return {stream.size(), FrontState::kIncomplete};
  }
  for (const Kind& kind : KindsOf(direction)) {
    const std::size_t start = kind.keyword.size() + 1;
    if (stream.size() >= start && stream.starts_with(kind.keyword) &&
        stream[kind.keyword.size()] == kBar) {
      if (kind.fields == 0) return BootFrom(stream, start, direction);
      return FieldsFrom(stream, start, kind.fields - 1, direction);
    }
  }
  for (const Kind& kind : KindsOf(direction)) {
    // "MESSAGE" may still become "MESSAGE|" or "MESSAGE_PERSONAL|".
    if (stream.size() <= kind.keyword.size() && kind.keyword.starts_with(stream)) {
      return {stream.size(), FrontState::kIncomplete};
    }
  }
  return LastFieldFrom(stream, 0, direction);
}

FrontMessage MeasureRest(std::string_view stream, Direction direction) {
  return LastFieldFrom(stream, 0, direction);
}

FrontMessage MeasureLoginReply(std::string_view stream) {
  return FieldsFrom(stream, 0, 4, Direction::kToHost);
}

}  // namespace chat
