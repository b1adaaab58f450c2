// A model property that views can watch. Writing a value equal to the current one keeps the
// current one, quietly; a different value notifies. Types without an equality notify on every
// write.
// The property's own follow-up (didSet) runs after every write, equal or not.
#pragma once

#include <concepts>
#include <functional>
#include <utility>

#include <sigc++/signal.h>

namespace tvn {

template <typename T>
class Observed {
 public:
  Observed() = default;
  explicit Observed(T initial) : value_(std::move(initial)) {}

  const T& get() const { return value_; }
  const T& operator()() const { return value_; }

  void set(T value) {
    bool same = false;
    if constexpr (std::equality_comparable<T>) same = (value == value_);
    // An equal value leaves the stored one in place: views may point into it.
    if (!same) {
      value_ = std::move(value);
      changed_.emit();
    }
    if (didSet_) didSet_();
  }
  Observed& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  // Changes the value in place; `change` tells whether it changed anything, and only then
  // are watchers told. The follow-up runs either way, as after `set`.
  template <typename Change>
  void edit(Change change) {
    if (change(value_)) changed_.emit();
    if (didSet_) didSet_();
  }

  // Sets the value without notifying or running didSet: start-up fills the model this way.
  void init(T value) { value_ = std::move(value); }

  sigc::signal<void()>& changed() { return changed_; }
  void onSet(std::function<void()> didSet) { didSet_ = std::move(didSet); }

 private:
  T value_{};
  sigc::signal<void()> changed_;
  std::function<void()> didSet_;
};

}  // namespace tvn
