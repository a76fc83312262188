// Speed of the text operations every message passes through, and of Crazy-Speech, on a
// short chat line and on a long one.
#include <benchmark/benchmark.h>

#include <string>

#include "core/crazy_speech.h"
#include "core/random.h"
#include "core/text.h"

namespace chat {
namespace {

const std::string kShortLine = "COLOR|1362160|Host: Das ist ein Satz.";

// A long line of many fields, about a megabyte: the size of one main-loop receive.
std::string LongLine() {
  std::string line;
  while (line.size() < 1000000) line += "Sowas passiert|";
  return line;
}

void BM_GetFieldShort(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GetField(kShortLine, 3, "|"));
}
BENCHMARK(BM_GetFieldShort);

// The last field of a long line: the whole text is scanned.
void BM_GetFieldLong(benchmark::State& state) {
  const std::string line = LongLine();
  const int last = CountSeparators(line, "|");
  for (auto _ : state) benchmark::DoNotOptimize(GetField(line, last, "|"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_GetFieldLong);

void BM_ParseDecimalShort(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ParseDecimal("1362160"));
}
BENCHMARK(BM_ParseDecimalShort);

// A megabyte of digits: the longest run a peer can make us read.
void BM_ParseDecimalLong(benchmark::State& state) {
  const std::string digits(1000000, '7');
  for (auto _ : state) benchmark::DoNotOptimize(ParseDecimal(digits));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(digits.size()));
}
BENCHMARK(BM_ParseDecimalLong);

void BM_CrazySpeechShort(benchmark::State& state) {
  RandomSource random;
  SeedRandom(random, 1);
  const std::string line = "Das ist doch Wahnsinn, was du so schreibst!";
  for (auto _ : state) benchmark::DoNotOptimize(CrazySpeech(line, random));
}
BENCHMARK(BM_CrazySpeechShort);

void BM_CrazySpeechLong(benchmark::State& state) {
  RandomSource random;
  SeedRandom(random, 1);
  const std::string line = LongLine();
  for (auto _ : state) benchmark::DoNotOptimize(CrazySpeech(line, random));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_CrazySpeechLong);

}  // namespace
}  // namespace chat

BENCHMARK_MAIN();
