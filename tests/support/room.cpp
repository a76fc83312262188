// The room's logins, its reader thread and its count of the numbered lines.
#include "support/room.h"

#include <array>
#include <charconv>

#include "core/dialect.h"

namespace chat::testing {

std::string NumberedText(int seq, std::string_view padding) {
  return std::string(padding) + "#" + std::to_string(seq) + "~";
}

int NumberedSeq(std::string_view text) {
  const std::size_t hash = text.rfind('#');
  if (hash == std::string_view::npos) return -1;
  int seq = -1;
  const char* last = text.data() + text.size();
  if (std::from_chars(text.data() + hash + 1, last, seq).ptr != last) return -1;
  return seq;
}

bool Room::WaitForEach(const std::vector<int>& who, const std::function<bool(const Member&)>& holds,
                       std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [&] {
        std::lock_guard lock(mutex_);
        for (int i : who) {
          if (!holds(*members_[At(i)])) return false;
        }
        return true;
      },
      timeout);
}

Room::~Room() {
  StopReading();
  for (auto& m : members_) CloseMember(*m, false);
}

bool Room::Join(uint16_t port, int count, std::string* failure) {
  for (int k = 0; k < count; ++k) {
    auto m = std::make_unique<Member>();
    const int index = static_cast<int>(members_.size());
    m->name = options_.namePrefix + std::to_string(index);
    // Each its own blue, clear of the colours the host moves away from the notices'.
    m->colour = 16 + 65536 * index;
    if (reading_ || !LogInMember(*m, port)) {
      if (failure != nullptr) *failure = m->name + " could not log in";
      return false;
    }
    members_.push_back(std::move(m));
  }
  return true;
}

void Room::StartReading() {
  if (reading_) return;
  watch_ = std::make_unique<ReadWatch>();
  for (std::size_t i = 0; i < members_.size(); ++i) {
    Member& m = *members_[i];
    if (m.fd < 0) continue;
    if (watch_->Add(m.fd, static_cast<uint32_t>(i))) m.watched = true;
  }
  stop_ = false;
  reading_ = true;
  reader_ = std::thread([this] { ReadLoop(); });
}

void Room::StopReading() {
  if (!reading_) return;
  stop_ = true;
  reader_.join();
  watch_.reset();
  reading_ = false;
}

bool Room::SendLine(int i, int seq, std::string_view padding) {
  std::string message = PublicMessage(NumberedText(seq, padding));
  if (options_.frames) message = FramedMessage(message);
  const SocketId fd = Fd(i);
  {
    std::lock_guard lock(mutex_);
    if (seq >= 0 && static_cast<std::size_t>(seq) < records_.size()) {
      records_[static_cast<std::size_t>(seq)].sent = std::chrono::steady_clock::now();
    }
  }
  return SendAll(fd, message);
}

bool Room::ReadUntil(SocketId fd, std::string& stream, std::string_view text,
                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::array<char, 4096> block{};
  while (stream.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !BecomesReadable(fd, static_cast<int>(left.count()))) return false;
    const IoResult got = NetReceiveNow(fd, block.data(), static_cast<int>(block.size()));
    if (got.status == IoStatus::kDone) {
      stream.append(block.data(), static_cast<std::size_t>(got.bytes));
    } else if (got.status != IoStatus::kWouldBlock) {
      return false;
    }
  }
  return true;
}

bool Room::LogInMember(Member& m, uint16_t port) const {
  const std::string reply = options_.frames
                                ? DialectLoginReplyMessage(m.name, m.colour, kHostName, kAddress)
                                : LoginReplyMessage(m.name, m.colour, kHostName, kAddress);
  const std::string introduction = ClientNewMessage(m.name, kAddress, m.colour);
  // The host sends the introductions of everybody present before the newcomer's own.
  const auto introductionWait = std::chrono::milliseconds(5000 + 120 * Size());
  for (int attempt = 0; attempt < 3; ++attempt) {
    m.fd = ConnectLoopback(port, {.receiveBuffer = options_.receiveBuffer});
    if (m.fd < 0) continue;
    std::string stream;
    // On the dialect the offer comes right behind "DATA?" and is answered with its own bytes.
    const auto answered = [&] {
      return !options_.frames || (ReadUntil(m.fd, stream, kDialectOffer, std::chrono::seconds(5)) &&
                                  SendAll(m.fd, kDialectOffer));
    };
    if (ReadUntil(m.fd, stream, kDataRequest, std::chrono::seconds(5)) && SendAll(m.fd, reply) &&
        answered() && ReadUntil(m.fd, stream, introduction, introductionWait)) {
      m.stream = stream.substr(stream.find(introduction) + introduction.size());
      return true;
    }
    NetClose(m.fd);
    m.fd = -1;
  }
  return false;
}

void Room::CloseMember(Member& m, bool reset) {
  if (m.fd < 0) return;
  if (m.watched && watch_ != nullptr) watch_->Remove(m.fd);
  m.watched = false;
  if (reset) {
    ResetClose(m.fd);
  } else {
    NetClose(m.fd);
  }
  m.fd = -1;
}

void Room::ReadLoop() {
  std::array<uint32_t, 256> ready{};
  std::vector<char> block(1 << 16);
  while (!stop_) {
    const int count = watch_->Wait(ready, 20);
    for (int k = 0; k < count; ++k) {
      std::lock_guard lock(mutex_);
      Member& m = *members_[ready[static_cast<std::size_t>(k)]];
      if (m.watched) ReadMember(m, block);
    }
  }
}

void Room::ReadMember(Member& m, std::vector<char>& block) {
  for (;;) {
    const IoResult got = NetReceiveNow(m.fd, block.data(), static_cast<int>(block.size()));
    if (got.status == IoStatus::kDone) {
      const SteadyTime now = std::chrono::steady_clock::now();
      bytes_ += got.bytes;
      m.stream.append(block.data(), static_cast<std::size_t>(got.bytes));
      TakeLines(m, now);
      continue;
    }
    if (got.status == IoStatus::kWouldBlock) return;
    m.closedByHost = true;
    watch_->Remove(m.fd);
    m.watched = false;
    return;
  }
}

void Room::TakeLines(Member& m, SteadyTime now) {
  for (;;) {
    const std::size_t end = m.stream.find('~');
    if (end == std::string::npos) return;
    const std::string_view segment(m.stream.data(), end);
    const std::size_t color = segment.rfind("COLOR|");
    const std::size_t hash = segment.rfind('#');
    const bool inLine =
        color != std::string_view::npos && hash != std::string_view::npos && hash > color;
    const int seq = inLine ? NumberedSeq(segment) : -1;
    if (seq < 0) {
      ++garbled_;
    } else {
      ++m.lineCount;
      m.lastLine = seq;
      if (options_.keepLines) m.lines.push_back(seq);
      if (static_cast<std::size_t>(seq) < records_.size()) {
        LineRecord& record = records_[static_cast<std::size_t>(seq)];
        if (record.receipts++ == 0) record.firstReceived = now;
        record.lastReceived = now;
      }
    }
    m.stream.erase(0, end + 1);
  }
}

}  // namespace chat::testing
