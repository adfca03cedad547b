#pragma once
// A call through a reference to a callable that the caller keeps alive for as long as the
// reference is used (a lambda passed to a function that calls it before it returns). Unlike
// a std::function it copies nothing: a std::function holds only a lambda of two references
// or less in place and lays out every larger one on the heap, once per call of the function
// it is passed to.
#include <memory>
#include <type_traits>
#include <utility>

template <class Signature> class FunctionRef;

template <class R, class... Args> class FunctionRef<R(Args...)> {
public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
  FunctionRef(F&& f) // a lambda is passed as it is
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
  void* object_;
  R (*call_)(void*, Args...);
};
