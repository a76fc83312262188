// The log lines a window holds back during a pass, to put them in at its end in one go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chat {

// A run held back: its text, its colour, and whether it is the operator's marked name.
struct HeldRun {
  std::string text;
  int32_t colour = 0;
  bool operatorName = false;
};

// One log's share of a batch: its runs in the order they came and the scrolls asked.
struct HeldLog {
  int id = 0;
  std::vector<HeldRun> runs;
  int scrolls = 0;
};

// Collects while open; Take gives each log's share in the order the logs were first named.
class LogBatch {
 public:
  void Open() { open_ = true; }
  bool IsOpen() const { return open_; }
  // False when the batch is closed: the caller then puts the text in itself.
  bool Hold(int id, std::string_view text, int32_t colour, bool operatorName = false) {
    if (!open_) return false;
    Of(id).runs.push_back({std::string(text), colour, operatorName});
    return true;
  }
  bool HoldScroll(int id) {
    if (!open_) return false;
    ++Of(id).scrolls;
    return true;
  }
  bool HoldsText(int id) const {
    for (const HeldLog& log : logs_) {
      if (log.id == id && !log.runs.empty()) return true;
    }
    return false;
  }
  // Everything held, and the batch closed.
  std::vector<HeldLog> Take() {
    open_ = false;
    return std::exchange(logs_, {});
  }
  // What is held, leaving the batch open: for a dialog or a paint in the middle of a pass.
  std::vector<HeldLog> TakeKeepingOpen() { return std::exchange(logs_, {}); }

 private:
  HeldLog& Of(int id) {
    for (HeldLog& log : logs_) {
      if (log.id == id) return log;
    }
    logs_.push_back(HeldLog{id, {}, 0});
    return logs_.back();
  }

  bool open_ = false;
  std::vector<HeldLog> logs_;
};

}  // namespace chat
