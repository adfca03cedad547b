#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/FunctionRef.h"

// Work shared out over worker threads shows nothing itself: each range of a loop runs under
// Keep, which keeps the messages the range meets (ShowMsg, DebugWarn) as data, and the loop's
// caller shows them with Show once the loop is over, in the order of the ranges, on its own
// thread. A loop run on the calling thread alone keeps and shows its messages the same way.
class LoopMessages {
public:
  LoopMessages() = default;
  LoopMessages(const LoopMessages&) = delete;
  LoopMessages& operator=(const LoopMessages&) = delete;
  // Runs `work` with the messages of this thread kept for the range that begins at `begin`.
  void Keep(std::size_t begin, FunctionRef<void()> work);
  // Shows what was kept, by the ranges' first indexes, and forgets it.
  void Show();

  struct Message {
    bool debug = false; // a DebugWarn, else a ShowMsg
    std::string text;
  };

private:
  std::mutex lock_;
  std::vector<std::pair<std::size_t, std::vector<Message>>> kept_;
};
