// The figures of the end-to-end latency tool: percentiles of its samples, and the rows that
// its runs leave in a file, so that several sessions can be pooled.
#pragma once

#include <string>
#include <vector>

namespace chat::e2e {

// One measured line, in milliseconds after the Return key press.
struct Sample {
  double relayed = 0;  // the tool's own participant has the host's relay
  double shown = 0;    // the reader's log has repainted with the line
};

// The p-th percentile by nearest rank (p 0 gives the least): always a measured value, or 0
// when there is none. The load tools use it too.
double Percentile(std::vector<double> values, double p);

// p50, p90, p99, max, min and mean of the whole way and of its two parts, on stdout.
void PrintSummary(const std::vector<Sample>& samples);

// Adds one row per sample, "session,line,relayed,shown", to the end of `file`.
bool AppendRows(const std::string& file, const std::string& session,
                const std::vector<Sample>& samples);

// Pools the rows of every file and prints their summary; a process exit code.
int Summarise(const std::vector<std::string>& files);

}  // namespace chat::e2e
