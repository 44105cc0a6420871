#pragma once
// Whether this build can start threads. The web build runs on the page's one thread: the work that
// elsewhere goes to a worker (content decoding, bake encoding, the crash service's check) is served on
// the main loop there, in slices small enough not to stretch a frame.
namespace eng {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

}  // namespace eng
