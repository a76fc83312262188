// End-to-end latency between the real programs under X: from one chatclient's Return key to
// the first repaint of another chatclient's log that shows the line, and a raw participant's
// receipt of the host's relay in between. `--summary` pools the rows that runs wrote.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/e2e_figures.h"
#include "platform/net.h"
#include "support/loopback.h"

namespace {

using chat::e2e::Sample;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr double kPassMs = 33.0;
constexpr auto kShowLimit = std::chrono::seconds(3);  // a line not shown by then is lost
constexpr auto kTypedLimit = std::chrono::seconds(2);
// From the typing to the press: three of the writer's passes, so the text is in the field.
constexpr auto kTypingSettle = std::chrono::milliseconds(100);
constexpr int kShortestGapMs = 250;
constexpr std::string_view kWatcherName = "Messpunkt";

const char kUsage[] =
    "usage: e2e_latency --writer WINDOW --reader WINDOW --port PORT [--lines 100] [--gap 300]\n"
    "                   [--warmup 3] [--peers 2] [--seed N] [--session NAME] [--csv FILE]\n"
    "       e2e_latency --summary FILE...\n"
    "       e2e_latency --free-port\n"
    "WINDOW: X window id of a joined Chat-Client (decimal or 0x hex); the writer's input\n"
    "field gets the lines, the reader's log is watched. Each line's Return falls at a random\n"
    "point of a pass, GAP ms apart. The tool logs in to the host itself and first waits for\n"
    "PEERS participants to be announced.\n";

struct Options {
  Window writer = 0;
  Window reader = 0;
  int port = 0;
  int lines = 100;
  int gapMs = 300;
  int warmup = 3;
  int peers = 2;
  bool freePort = false;
  unsigned seed = 0;
  bool seeded = false;
  std::string session = "1";
  std::string csv;
  std::vector<std::string> summaries;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

bool Overlaps(const Rect& a, const XRectangle& b) {
  return b.x < a.x + a.w && a.x < b.x + b.width && b.y < a.y + a.h && a.y < b.y + b.height;
}

struct Bench {
  Display* display = nullptr;
  int damageBase = 0;
  Window writer = 0, reader = 0;
  Damage writerDamage = 0, readerDamage = 0;
  Rect input;  // the writer's input field
  Rect log;    // the reader's log
  chat::SocketId watcher = -1;
  std::string heard;  // what the raw participant has received and not yet matched
};

bool ParseWindow(const char* text, Window& out) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  out = value;
  return end != text && *end == 0 && value != 0;
}

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--free-port") {
      options.freePort = true;
      return true;
    }
    if (arg == "--summary") {
      for (++i; i < argc; ++i) options.summaries.emplace_back(argv[i]);
      return !options.summaries.empty();
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--writer") {
      if (!ParseWindow(value, options.writer)) return false;
    } else if (arg == "--reader") {
      if (!ParseWindow(value, options.reader)) return false;
    } else if (arg == "--port") {
      options.port = std::atoi(value);
    } else if (arg == "--lines") {
      options.lines = std::atoi(value);
    } else if (arg == "--gap") {
      options.gapMs = std::atoi(value);
    } else if (arg == "--warmup") {
      options.warmup = std::atoi(value);
    } else if (arg == "--peers") {
      options.peers = std::atoi(value);
    } else if (arg == "--seed") {
      options.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 0));
      options.seeded = true;
    } else if (arg == "--session") {
      options.session = value;
    } else if (arg == "--csv") {
      options.csv = value;
    } else {
      return false;
    }
  }
  return options.writer != 0 && options.reader != 0 && options.port > 0 && options.lines > 0 &&
         options.gapMs >= kShortestGapMs && options.warmup >= 0 && options.peers >= 0;
}

// Whole pixels of a rectangle of a window, as the server holds them.
std::vector<char> Pixels(Display* display, Window window, const Rect& r) {
  XImage* image = XGetImage(display, window, r.x, r.y, static_cast<unsigned>(r.w),
                            static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<char> pixels(image->data,
                           image->data + static_cast<std::ptrdiff_t>(image->bytes_per_line) * r.h);
  XDestroyImage(image);
  return pixels;
}

// The inner size of a client window and, from it, a control's place under the resize rule.
bool InnerSize(Display* display, Window window, int& width, int& height) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

// Runs the X events and the participant's bytes that come before `deadline`, handing every
// damage to `onDamage`; stops early when it returns true. False when the deadline passed.
bool Pump(Bench& bench, Clock::time_point deadline,
          const std::function<bool(const XDamageNotifyEvent&, Clock::time_point)>& onDamage,
          const std::function<bool(Clock::time_point)>& onHeard = nullptr) {
  const int xfd = ConnectionNumber(bench.display);
  for (;;) {
    while (XEventsQueued(bench.display, QueuedAfterReading) > 0) {
      XEvent event;
      XNextEvent(bench.display, &event);
      const Clock::time_point read = Clock::now();
      if (event.type != bench.damageBase + XDamageNotify) continue;
      if (onDamage(reinterpret_cast<const XDamageNotifyEvent&>(event), read)) return true;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    // The display's connection is no socket of ours: one poll watches both.
    pollfd fds[2] = {{xfd, POLLIN, 0}, {static_cast<int>(bench.watcher), POLLIN, 0}};
    const int wait =
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
    if (poll(fds, 2, wait) < 0) return false;
    if ((fds[1].revents & POLLIN) != 0) {
      char block[4096];
      const chat::IoResult got = chat::NetReceiveNow(bench.watcher, block, sizeof block);
      const Clock::time_point heard = Clock::now();
      if (got.status == chat::IoStatus::kDone) {
        bench.heard.append(block, static_cast<std::size_t>(got.bytes));
        if (onHeard && onHeard(heard)) return true;
      }
    }
    // Xlib reads the socket only when asked.
    if ((fds[0].revents & POLLIN) != 0) XEventsQueued(bench.display, QueuedAfterReading);
  }
}

void PressKey(Display* display, KeySym symbol) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
}

// Lower-case letters, digits and blanks only: their keys need no modifier in any layout Xvfb
// starts with.
void TypeText(Display* display, std::string_view text) {
  for (char c : text) {
    const char name[2] = {c, 0};
    PressKey(display, c == ' ' ? XK_space : XStringToKeysym(name));
  }
  XFlush(display);
}

// How many participants other than the tool's own the host has announced so far.
int PeersHeard(const std::string& heard) {
  const std::string notice = "CLIENT_NEW|";
  int count = 0;
  for (std::size_t at = heard.find(notice); at != std::string::npos;
       at = heard.find(notice, at + 1)) {
    if (heard.compare(at + notice.size(), kWatcherName.size(), kWatcherName) != 0) ++count;
  }
  return count;
}

// Logs in to the host as a raw participant, whose receipts mark the relay of each line.
bool JoinWatcher(Bench& bench, int port, int peers) {
  bench.watcher = chat::testing::ConnectLoopback(static_cast<uint16_t>(port));
  if (bench.watcher < 0) return false;
  const bool asked = Pump(
      bench, Clock::now() + std::chrono::seconds(5),
      [](const XDamageNotifyEvent&, Clock::time_point) { return false; },
      [&bench](Clock::time_point) { return bench.heard.find("DATA?") != std::string::npos; });
  if (!asked) return false;
  const std::string reply = std::string(kWatcherName) + "|255|e2e|127.0.0.1";
  if (!chat::testing::SendAll(bench.watcher, reply)) return false;
  const bool met =
      peers == 0 ||
      Pump(
          bench, Clock::now() + std::chrono::seconds(10),
          [](const XDamageNotifyEvent&, Clock::time_point) { return false; },
          [&bench, peers](Clock::time_point) { return PeersHeard(bench.heard) >= peers; });
  if (!met && PeersHeard(bench.heard) < peers) {
    std::fprintf(stderr, "the host announced %d participants, not %d\n", PeersHeard(bench.heard),
                 peers);
    return false;
  }
  bench.heard.clear();
  return true;
}

bool OpenBench(Bench& bench, const Options& options) {
  bench.display = XOpenDisplay(nullptr);
  if (bench.display == nullptr) {
    std::fprintf(stderr, "cannot open the X display\n");
    return false;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(bench.display, &event, &error, &major, &minor) ||
      !XDamageQueryExtension(bench.display, &bench.damageBase, &error)) {
    std::fprintf(stderr, "the X server lacks XTEST or DAMAGE\n");
    return false;
  }
  bench.writer = options.writer;
  bench.reader = options.reader;
  int width = 0, height = 0;
  if (!InnerSize(bench.display, bench.writer, width, height)) return false;
  bench.input = {80, height - 30, width - 90, 20};
  if (!InnerSize(bench.display, bench.reader, width, height)) return false;
  bench.log = {200, 10, width - 210, height - 50};
  if (bench.log.w <= 0 || bench.log.h <= 0 || bench.input.w <= 0) return false;
  bench.writerDamage = XDamageCreate(bench.display, bench.writer, XDamageReportRawRectangles);
  bench.readerDamage = XDamageCreate(bench.display, bench.reader, XDamageReportRawRectangles);

  // The keyboard to the writer's input field, as a click there gives it.
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(bench.display, bench.writer, DefaultRootWindow(bench.display),
                        bench.input.x + bench.input.w / 2, bench.input.y + bench.input.h / 2,
                        &rootX, &rootY, &child);
  XSetInputFocus(bench.display, bench.writer, RevertToParent, CurrentTime);
  XTestFakeMotionEvent(bench.display, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(bench.display, 1, True, CurrentTime);
  XTestFakeButtonEvent(bench.display, 1, False, CurrentTime);
  XSync(bench.display, False);
  return true;
}

std::string LineText(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "linie %04d", number);
  return text;
}

// Types one line into the writer, presses Return at `pressAt` and waits for the reader's log
// to change. False, with a reason on stderr, when a step did not happen in time.
bool MeasureLine(Bench& bench, int number, Clock::time_point pressAt, Sample& sample) {
  const std::string text = LineText(number);
  TypeText(bench.display, text);
  const bool typed = Pump(bench, Clock::now() + kTypedLimit,
                          [&bench](const XDamageNotifyEvent& e, Clock::time_point) {
                            return e.drawable == bench.writer && Overlaps(bench.input, e.area);
                          });
  if (!typed) {
    std::fprintf(stderr, "line %d: the writer's input field did not show the typed text\n", number);
    return false;
  }
  // Until the press, the reader's log must stay as it is; whatever it still paints is waited
  // out before its pixels are taken.
  Pump(bench, pressAt, [](const XDamageNotifyEvent&, Clock::time_point) { return false; });
  const std::vector<char> before = Pixels(bench.display, bench.reader, bench.log);
  bench.heard.clear();

  const KeyCode enter = XKeysymToKeycode(bench.display, XK_Return);
  const Clock::time_point pressed = Clock::now();
  XTestFakeKeyEvent(bench.display, enter, True, CurrentTime);
  XFlush(bench.display);
  XTestFakeKeyEvent(bench.display, enter, False, CurrentTime);
  XFlush(bench.display);

  const std::string relay = ": " + text;
  bool relayed = false, shown = false;
  const auto deadline = pressed + kShowLimit;
  auto heard = [&](Clock::time_point at) {
    if (!relayed && bench.heard.find(relay) != std::string::npos) {
      relayed = true;
      sample.relayed = Ms(at - pressed).count();
    }
    return relayed && shown;
  };
  auto damaged = [&](const XDamageNotifyEvent& e, Clock::time_point at) {
    if (shown || e.drawable != bench.reader || !Overlaps(bench.log, e.area)) return false;
    // A damage report that leaves the pixels as they were is not the line.
    if (Pixels(bench.display, bench.reader, bench.log) == before) return false;
    shown = true;
    sample.shown = Ms(at - pressed).count();
    return relayed;
  };
  Pump(bench, deadline, damaged, heard);
  if (!shown || !relayed) {
    std::fprintf(stderr, "line %d: %s within %lld s\n", number,
                 !relayed ? "the host did not relay it" : "the reader's log did not show it",
                 static_cast<long long>(kShowLimit.count()));
    return false;
  }
  return true;
}

int Measure(const Options& options) {
  Bench bench;
  if (!OpenBench(bench, options)) {
    std::fprintf(stderr, "cannot watch the two windows\n");
    return 2;
  }
  if (!JoinWatcher(bench, options.port, options.peers)) {
    std::fprintf(stderr, "the tool's own participant did not get in on port %d\n", options.port);
    return 2;
  }
  std::mt19937 random(options.seeded ? options.seed : std::random_device{}());
  // The press falls anywhere in one pass of the writer.
  std::uniform_real_distribution<double> phase(0.0, kPassMs + 1.0);
  const auto gap = std::chrono::milliseconds(options.gapMs);
  std::vector<Sample> samples;
  Clock::time_point slot = Clock::now();
  for (int i = 0; i < options.warmup + options.lines; ++i) {
    slot = std::max(slot + gap, Clock::now());
    std::this_thread::sleep_until(slot);
    const auto pressAt =
        slot + kTypingSettle + std::chrono::duration_cast<Clock::duration>(Ms(phase(random)));
    Sample sample;
    if (!MeasureLine(bench, i + 1, pressAt, sample)) return 1;
    if (i >= options.warmup) samples.push_back(sample);
  }
  chat::NetClose(bench.watcher);
  XCloseDisplay(bench.display);

  std::printf("session %s: %d lines, %d ms apart\n", options.session.c_str(), options.lines,
              options.gapMs);
  chat::e2e::PrintSummary(samples);
  if (!options.csv.empty() && !chat::e2e::AppendRows(options.csv, options.session, samples)) {
    std::fprintf(stderr, "cannot write %s\n", options.csv.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options.freePort) {
    const int port = chat::testing::FreePort();
    if (port == 0) return 1;
    std::printf("%d\n", port);
    return 0;
  }
  if (!options.summaries.empty()) return chat::e2e::Summarise(options.summaries);
  return Measure(options);
}
