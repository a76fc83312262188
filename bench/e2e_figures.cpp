// Percentiles, the summary table and the row files of the end-to-end latency tool.
#include "bench/e2e_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace chat::e2e {
namespace {

// Turns latency samples into a printed table and into comma-separated rows that can be read back.
// A fresh run hands its samples to PrintSummary and AppendRows; Summarise parses such rows from
// several files into one pool and ends in the same PrintSummary. The mean divides by the number of
// values, so the table needs at least one sample.
void PrintRow(const char* name, const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  std::printf("%-16s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f\n", name, Percentile(values, 50),
              Percentile(values, 90), Percentile(values, 99), Percentile(values, 100),
              Percentile(values, 0), sum / static_cast<double>(values.size()));
}

// A number that fills its whole field; the header row has none.
bool ReadNumber(const std::string& field, double& out) {
  char* end = nullptr;
  out = std::strtod(field.c_str(), &end);
  // strtod stops at the first character it can't use, so "12.5x" fails; an empty field would pass
  // the end test alone.
  return !field.empty() && *end == 0;
}

}  // namespace

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Rounded up, but not past a rank that p / 100 * size misses by a rounding error.
  const auto rank =
      static_cast<std::size_t>(p / 100 * static_cast<double>(values.size()) + 0.999999);
  // Ten values at p 90 give 9.999999, cut to rank 9, index 8; p 0 gives rank 0, which the clamp
  // lifts to 1.
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void PrintSummary(const std::vector<Sample>& samples) {
  std::vector<double> shown, relayed, read;
  for (const Sample& s : samples) {
    shown.push_back(s.shown);
    relayed.push_back(s.relayed);
    // Taken per line, so its percentiles needn't equal the difference of the two rows above;
    // negative when the repaint came before the relay.
    read.push_back(s.shown - s.relayed);
  }
  std::printf("%-16s %7s %7s %7s %7s %7s %7s   (ms, %zu lines)\n", "", "p50", "p90", "p99", "max",
              "min", "mean", samples.size());
  PrintRow("Return->shown", shown);
  PrintRow("Return->relayed", relayed);
  PrintRow("relayed->shown", read);
}

bool AppendRows(const std::string& file, const std::string& session,
                const std::vector<Sample>& samples) {
  std::ofstream out(file, std::ios::app);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Line numbers restart at 1 with each call.
    out << session << ',' << i + 1 << ',' << samples[i].relayed << ',' << samples[i].shown << '\n';
  }
  return static_cast<bool>(out);
}

int Summarise(const std::vector<std::string>& files) {
  std::vector<Sample> samples;
  for (const std::string& file : files) {
    std::ifstream in(file);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 2;
    }
    std::string row;
    while (std::getline(in, row)) {
      std::istringstream fields(row);
      std::string session, line, relayed, shown;
      Sample s;
      // The last getline takes the rest of the row, so a fifth field makes the number fail and the
      // row is skipped silently.
      if (std::getline(fields, session, ',') && std::getline(fields, line, ',') &&
          std::getline(fields, relayed, ',') && std::getline(fields, shown) &&
          ReadNumber(relayed, s.relayed) && ReadNumber(shown, s.shown)) {
        samples.push_back(s);
      }
    }
  }
  if (samples.empty()) {
    std::fprintf(stderr, "no rows\n");
    return 2;
  }
  PrintSummary(samples);
  return 0;
}

}  // namespace chat::e2e
