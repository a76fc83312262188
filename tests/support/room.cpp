// The room's logins, its reader threads and their count of the numbered lines.
#include "support/room.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/dialect.h"

namespace chat::testing {

// The '#' marks the number and the '~' ends the line for TakeLines: padding "ab" with 12 gives
// "ab#12~". Padding may hold a '#', since the reader searches from the back, but a '~' in it would
// cut the line early.
std::string NumberedText(int seq, std::string_view padding) {
  return std::string(padding) + "#" + std::to_string(seq) + "~";
}

// Takes the text without its '~': "ab#12" gives 12, while "ab#12~" gives -1 because parsing must
// stop exactly at the end. With no digits, or a number too large for int, from_chars leaves seq at
// -1.
int NumberedSeq(std::string_view text) {
  const std::size_t hash = text.rfind('#');
  if (hash == std::string_view::npos) return -1;
  int seq = -1;
  const char* last = text.data() + text.size();
  if (std::from_chars(text.data() + hash + 1, last, seq).ptr != last) return -1;
  return seq;
}

void LineTimes::Received(SteadyTime at) {
  const Rep ticks = Ticks(at);
  Rep first = first_.load(std::memory_order_relaxed);
  // A failed exchange reloads `first`, so the loop ends once this tick is stored or another thread
  // has stored one as early.
  while (ticks < first && !first_.compare_exchange_weak(first, ticks, std::memory_order_relaxed)) {
  }
  Rep last = last_.load(std::memory_order_relaxed);
  while (ticks > last && !last_.compare_exchange_weak(last, ticks, std::memory_order_relaxed)) {
  }
  // Counted last, with release order: whoever reads this count with acquire also sees the times
  // stored before it.
  receipts_.fetch_add(1, std::memory_order_release);
}

LineRecord LineTimes::Get() const {
  LineRecord r;
  r.receipts = receipts_.load(std::memory_order_acquire);
  r.sent = At(sent_.load(std::memory_order_relaxed));
  // Without a receipt the stored times are only starting values, so the record keeps its defaults.
  if (r.receipts > 0) {
    r.firstReceived = At(first_.load(std::memory_order_relaxed));
    r.lastReceived = At(last_.load(std::memory_order_relaxed));
  }
  return r;
}

Room::Room(RoomOptions options) : options_(std::move(options)) {
  // At least one reader, even when the options ask for 0; Join divides by this count.
  readers_.resize(static_cast<std::size_t>(std::max(options_.readers, 1)));
  for (auto& r : readers_) r = std::make_unique<Reader>();
}

// SendLine touches the records under recordsMutex_, the readers under their own mutex only, so
// replacing the vector needs all of them. Code that holds a reader's mutex must not wait for
// recordsMutex_, or the two orders can deadlock.
void Room::ExpectLines(int count) {
  std::lock_guard records(recordsMutex_);
  std::vector<std::unique_lock<std::mutex>> readers;
  for (auto& r : readers_) readers.emplace_back(r->mutex);
  records_ = std::vector<LineTimes>(static_cast<std::size_t>(count));
}

std::vector<LineRecord> Room::Records() const {
  std::lock_guard lock(recordsMutex_);
  std::vector<LineRecord> all;
  all.reserve(records_.size());
  for (const LineTimes& r : records_) all.push_back(r.Get());
  return all;
}

// `holds` runs with the member's reader mutex held and must not lock it again. Members are checked
// one after the other, not at one instant; an empty `who` is satisfied.
bool Room::WaitForEach(const std::vector<int>& who, const std::function<bool(const Member&)>& holds,
                       std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [&] {
        return std::all_of(who.begin(), who.end(), [&](int i) {
          const Member& m = *members_[At(i)];
          std::lock_guard lock(ReaderOf(m).mutex);
          return holds(m);
        });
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
    // Members are dealt out in turn: with 2 readers, member 3 goes to reader 1.
    m->reader = index % static_cast<int>(readers_.size());
    // No joining while reading: the threads index members_ without a lock on the vector, and
    // push_back may move its storage. Members joined before a failure stay in the room.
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
  for (auto& r : readers_) r->watch = std::make_unique<ReadWatch>();
  for (std::size_t i = 0; i < members_.size(); ++i) {
    Member& m = *members_[i];
    if (m.fd < 0) continue;
    // The index registered here is what Wait hands back to ReadLoop to find the member.
    if (ReaderOf(m).watch->Add(m.fd, static_cast<uint32_t>(i))) m.watched = true;
  }
  stop_ = false;
  reading_ = true;
  for (auto& r : readers_) r->thread = std::thread([this, &reader = *r] { ReadLoop(reader); });
}

void Room::StopReading() {
  if (!reading_) return;
  stop_ = true;
  // The threads use their watches until they end, so every join comes before the first reset.
  for (auto& r : readers_) r->thread.join();
  for (auto& r : readers_) r->watch.reset();
  reading_ = false;
}

bool Room::SendLine(int i, int seq, std::string_view padding) {
  std::string message = PublicMessage(NumberedText(seq, padding));
  if (options_.frames) message = FramedMessage(message);
  const SocketId fd = Fd(i);
  {
    std::lock_guard lock(recordsMutex_);
    if (seq >= 0 && static_cast<std::size_t>(seq) < records_.size()) {
      // Stamped before the send, so that no receipt can precede it. The lock is released before
      // SendAll, so a slow send doesn't hold up Records or ExpectLines. A seq outside the records
      // is sent all the same.
      records_[static_cast<std::size_t>(seq)].Sent(std::chrono::steady_clock::now());
    }
  }
  return SendAll(fd, message);
}

// Text already in `stream` succeeds without a read, and bytes behind it stay there for the caller.
// The deadline is fixed at the start, so a trickle of data can't extend it.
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

// Makes up to three attempts, each on a new connection with an empty stream. The wait for the
// introduction grows with the room: a Size() of 100 allows 5000 + 12000 ms.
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
      // Whatever arrived glued behind the introduction is kept for TakeLines.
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
  ReadWatch* watch = ReaderOf(m).watch.get();
  // Removed from the watch while the descriptor is still open, since its number may be reused
  // after the close. The watch is null once reading has stopped, though `watched` may still be
  // set.
  if (m.watched && watch != nullptr) watch->Remove(m.fd);
  m.watched = false;
  if (reset) {
    ResetClose(m.fd);
  } else {
    NetClose(m.fd);
  }
  m.fd = -1;
}

void Room::ReadLoop(Reader& reader) {
  std::array<uint32_t, 256> ready{};
  std::vector<char> block(1 << 16);
  while (!stop_) {
    const int count = reader.watch->Wait(ready, 20);
    for (int k = 0; k < count; ++k) {
      std::lock_guard lock(reader.mutex);
      Member& m = *members_[ready[static_cast<std::size_t>(k)]];
      // Wait runs without the lock, so the member may have been taken off the watch since it was
      // reported.
      if (m.watched) ReadMember(m, reader, block);
    }
  }
}

void Room::ReadMember(Member& m, Reader& reader, std::vector<char>& block) {
  for (;;) {
    const IoResult got = NetReceiveNow(m.fd, block.data(), static_cast<int>(block.size()));
    if (got.status == IoStatus::kDone) {
      // One time for the whole block: lines that arrive together share their receipt time.
      const SteadyTime now = std::chrono::steady_clock::now();
      bytes_ += got.bytes;
      m.stream.append(block.data(), static_cast<std::size_t>(got.bytes));
      TakeLines(m, now);
      continue;
    }
    if (got.status == IoStatus::kWouldBlock) return;
    // Any status but done or would-block counts as closed, errors included. The descriptor stays
    // open until CloseMember.
    m.closedByHost = true;
    reader.watch->Remove(m.fd);
    m.watched = false;
    return;
  }
}

// Consumes the stream up to each '~'; an unfinished tail waits for the next block.
void Room::TakeLines(Member& m, SteadyTime now) {
  for (;;) {
    const std::size_t end = m.stream.find('~');
    if (end == std::string::npos) return;
    const std::string_view segment(m.stream.data(), end);
    const std::size_t color = segment.rfind("COLOR|");
    const std::size_t hash = segment.rfind('#');
    // The number counts only behind the last "COLOR|"; a '#' before it belongs to something else,
    // and the segment is counted as garbled.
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
        records_[static_cast<std::size_t>(seq)].Received(now);
      }
    }
    // Erased last, because `segment` points into this string.
    m.stream.erase(0, end + 1);
  }
}

}  // namespace chat::testing
