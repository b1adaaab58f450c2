// A step that must happen however a scope ends (its end, a co_return, a throw), for state a
// task sets while it runs: a flag that says the task is under way must not outlive it. The
// step is left out when the model the `alive` flag follows went away meanwhile.
#pragma once

#include <memory>
#include <utility>

namespace tvn {

template <class F>
class AtEnd {
 public:
  AtEnd(std::shared_ptr<bool> alive, F step) : alive_(std::move(alive)), step_(std::move(step)) {}
  ~AtEnd() {
    if (*alive_) step_();
  }
  AtEnd(const AtEnd&) = delete;
  AtEnd& operator=(const AtEnd&) = delete;

 private:
  std::shared_ptr<bool> alive_;
  F step_;
};

}  // namespace tvn
