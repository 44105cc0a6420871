#pragma once
// Runs work beside the main thread and hands back a future of its result. Where the program has no
// threads (a web build without thread support) the work runs at once, on the caller's thread, and the
// future is ready on return: the same result, only earlier.
#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace eng {

template <class F, class... Args>
auto RunAhead(F&& f, Args&&... args) -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>> {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  using R = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
  std::promise<R> done;
  done.set_value(std::invoke(std::forward<F>(f), std::forward<Args>(args)...));
  return done.get_future();
#else
  return std::async(std::launch::async, std::forward<F>(f), std::forward<Args>(args)...);
#endif
}

}  // namespace eng
