// Room in the scratch folder for answers sent from files (deflated
// downloads): reserved before a file is made and given back when its last
// holder lets go, within a share per caller and a bound for all. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class TScratchSpace {
 public:
  TScratchSpace(std::uint64_t perCaller, std::uint64_t total);

  // A hold on `bytes` for `caller`, or null when it would pass either bound.
  // It may outlive this object.
  std::shared_ptr<void> Reserve(const std::string& caller, std::uint64_t bytes);
  std::uint64_t Held() const;

 private:
  struct State {
    std::uint64_t perCaller, total;
    std::mutex mutex;
    std::uint64_t held = 0;
    std::map<std::string, std::uint64_t> byCaller;
  };
  std::shared_ptr<State> state_;
};
