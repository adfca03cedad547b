#pragma once
// Work spread over the cores the process may run on, for the steps of a large import that
// fall into many independent parts (the panels of a drawing, the groups of curves that meet).
// A loop's body is handed ranges of the indexes; which worker runs which range is not fixed,
// so a body writes only what belongs to its indexes and the caller puts the results together
// in index order afterwards, so that the result never depends on the number of workers.
#include <algorithm>
#include <cstddef>
#include <functional>

#include "core/FunctionRef.h"

namespace parallel {

// The number of threads a loop may use, the caller's own among them (1: all on the caller):
// one per core the process may run on (its affinity), unless set.
int Workers();
// Sets it (tests compare one worker with several); 0 goes back to one per core.
void SetWorkers(int workers);
// Whether a loop started here now may run on workers: more than one, outside a loop's body
// and outside an operation on a small input. A step that only pays off when its loops are
// shared out (a walk that splits the work) asks this first.
bool SharesOut();

// The workers of one operation (an import, a separation): made when the operation starts,
// used by every loop it runs, and joined when it ends, so that no worker outlives it. An
// operation started inside another uses the outer one's workers. Loops run outside any
// operation start their workers themselves and join them before they return.
class Team {
public:
  Team();
  // `shareOut` false: the input is small, and every loop of the operation runs on the
  // calling thread (starting and waking workers would cost more than the loops), unless a
  // number of workers was chosen with SetWorkers (tests compare one worker with several on
  // small inputs).
  explicit Team(bool shareOut);
  ~Team();
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

private:
  bool owner_ = false;
  bool alone_ = false;
};

// The size below which an operation leaves its loops on the calling thread: its curves
// (the tracing, the separation), or the bytes of a DXF drawing. Measured with the DXF
// benchmark (Release, eight cores): imports of 256 curves and less took two to six times as
// long on all threads as on one; the 800 KB sheets of librecad-data took 3 % longer on all
// threads (97 against 94 ms for the ten), the 3 MB drawing a third of the time (78 against
// 219 ms).
inline constexpr std::size_t MinSharedCurves = 512;
inline constexpr std::size_t MinSharedDXFBytes = 1 << 20;

// A loop's body as For takes it: the caller's lambda, by reference. The bodies take their
// loop's state by reference, more of it than a std::function holds in place, and the loops
// of a small import are many.
using RangeBody = FunctionRef<void(std::size_t begin, std::size_t end)>;

// Runs body(begin, end) over ranges covering [0, count) exactly once each, of `grain`
// indexes or more, on the workers and the calling thread, and returns when all have run.
// A loop started from inside a body runs on the thread that starts it. The first exception
// a body throws is thrown again here once the other ranges have run. A body shows nothing
// itself: it keeps its messages as data for the caller (LoopMessages, core/Messages.h).
void For(std::size_t count, std::size_t grain, RangeBody body);

// Runs body(piece, begin, end) over the pieces of `size` indexes that cover [0, count),
// shared out as For does: piece k is [k * size, (k + 1) * size), so what a piece finds can go
// in a slot of its own and be joined in piece order afterwards.
template <class F> void ForPieces(std::size_t count, std::size_t size, F body) {
  std::size_t pieces = (count + size - 1) / size;
  For(pieces, 1, [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k)
      body(k, k * size, std::min(count, (k + 1) * size));
  });
}

} // namespace parallel
