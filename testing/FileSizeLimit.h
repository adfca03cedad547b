#pragma once
// A full disk as a save meets it, made on demand: files limited to a size for the length of
// a call, with the signal of the limit ignored meanwhile, as the programs ignore it. Nothing
// may be printed while the limit holds, since a test's own output may be a file too.
#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace testsupport {

inline void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& body) {
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limited);
  body();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
}

} // namespace testsupport
