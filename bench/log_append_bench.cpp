// The cost of one log line on the Qt window, offscreen: AppendLogText and ScrollLogToEnd on a
// log that already holds 100 or 100,000 lines, alone and with the repaint of the next pass;
// lines of 537 B to 64 KB drawn.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <string>

#include "platform/qt/qt_window.h"

namespace chat {
namespace {

constexpr int kLog = 4;
constexpr int32_t kColours[] = {16777215, 16728319, 200, 51200, 1362160};

// A window with the log at its host place, filled with `lines` stamped chat lines.
void OpenFilled(QtWindow& window, int lines) {
  window.Open({"Chat-Server", 0, 0, 640, 700});
  window.CreateControl({kLog, ControlKind::kLog, 200, 10, 430, 650, ""});
  window.SetLogBackground(kLog, 0);
  window.SetLogFont(kLog, {"Fixedsys", 12});
  for (int i = 0; i < lines; ++i) {
    const std::string line = (i == 0 ? "" : "\n") + std::string("[12:34:56]: Gast ") +
                             std::to_string(i % 50) + ": eine Zeile wie viele andere " +
                             std::to_string(i);
    window.AppendLogText(kLog, line, kColours[i % 5]);
  }
  window.ScrollLogToEnd(kLog);
  QCoreApplication::processEvents();
}

// Takes the line just appended away again (all its blocks: a long one is held in several),
// so every round meets the same log.
void DropLastLine(QtWindow& window) {
  auto* log = qobject_cast<QPlainTextEdit*>(window.control(kLog));
  QTextBlock first = log->document()->lastBlock();
  while (!first.text().startsWith(QStringLiteral("[12:34:57]"))) first = first.previous();
  QTextCursor cursor(log->document());
  cursor.setPosition(first.position() - 1);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

// A stamped line of `length` bytes: words of a chat line, repeated.
std::string LineOf(std::size_t length) {
  std::string line = "\n[12:34:57]: Gast 7: ";
  while (line.size() < length) line += "noch eine Zeile mit Worten ";
  line.resize(length);
  return line;
}

void AppendRound(benchmark::State& state, bool repaint, std::size_t length) {
  QtWindow window;
  OpenFilled(window, static_cast<int>(state.range(0)));
  const std::string line = LineOf(length);
  int round = 0;
  for (auto _ : state) {
    window.AppendLogText(kLog, line, kColours[++round % 5]);
    window.ScrollLogToEnd(kLog);
    if (repaint) QCoreApplication::processEvents();
    state.PauseTiming();
    DropLastLine(window);
    if (repaint) QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(state.range(0));
}

void BM_AppendAndScroll(benchmark::State& state) { AppendRound(state, false, 37); }
void BM_AppendScrollAndRepaint(benchmark::State& state) { AppendRound(state, true, 37); }
// The line's length, 537 B to 64 KB, on a log of 100 lines, drawn.
void BM_LongLineDrawn(benchmark::State& state) {
  AppendRound(state, true, static_cast<std::size_t>(state.range(1)));
}

BENCHMARK(BM_AppendAndScroll)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendScrollAndRepaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongLineDrawn)
    ->Args({100, 537})
    ->Args({100, 2048})
    ->Args({100, 65536})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
