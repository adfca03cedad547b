// The tracing of closed shapes out of a tangle of curves (kivClosed), on all threads.
#include "core/Contours.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "core/KivTrace.h"
#include "core/LoopMessages.h"
#include "core/Messages.h"
#include "core/Parallel.h"

namespace {

double Manhattan(const Point2D& a, const Point2D& b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y);
}

double Cross(const Point2D& a, const Point2D& b) {
  return a.x * b.y - a.y * b.x;
}

} // namespace

namespace {

// The tracer's tables, one import's temporaries, on the ordinary heap.
template <class T> using Table = std::vector<T>;

// A large table of which a loop on all threads writes every entry before any is read. It is
// laid out without being cleared, so that its pages are first touched, and cleared by the
// system, on the threads that fill it: clearing hundreds of megabytes beforehand would hold
// up the calling thread while the workers wait.
template <class T> class FilledTable {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "the entries come to life as they are written");

public:
  // Room for n entries, none written yet.
  void Allocate(size_t n) {
    data_.reset(n ? static_cast<T*>(::operator new[](n * sizeof(T))) : nullptr);
    size_ = n;
#ifndef NDEBUG
    // An entry read before it is written reads as all ones: no index, a not-a-number.
    if (n) std::memset(static_cast<void*>(data_.get()), 0xff, n * sizeof(T));
#endif
  }
  void Release() {
    data_.reset();
    size_ = 0;
  }
  // Looked up at every step of the tracing: kept in line even where little is inlined
  // (the fuzzing's builds), since a call and its counters cost more than the look-up.
  [[gnu::always_inline]] T& operator[](size_t i) {
    return data_.get()[i];
  }
  [[gnu::always_inline]] const T& operator[](size_t i) const {
    return data_.get()[i];
  }
  T* data() {
    return data_.get();
  }
  const T* data() const {
    return data_.get();
  }
  T* begin() {
    return data_.get();
  }
  T* end() {
    return data_.get() + size_;
  }
  const T* begin() const {
    return data_.get();
  }
  const T* end() const {
    return data_.get() + size_;
  }
  size_t size() const {
    return size_;
  }

private:
  struct Free {
    void operator()(T* p) const { ::operator delete[](p); }
  };
  std::unique_ptr<T, Free> data_;
  size_t size_ = 0;
};

using parallel::ForPieces;

// The threads the loops of this tracing will run on: one when the operation keeps them on
// the calling thread (a small input), so that no table is laid out for idle workers.
size_t Threads() {
  return parallel::SharesOut() ? static_cast<size_t>(parallel::Workers()) : 1;
}

constexpr size_t PieceSize = 256;

// A curve's first or last point as it came: the ends of its point array, else its start and
// end points.
Point2D EndAsCame(const Curve* c, bool last) {
  const PointArrayHeader* a = CurvePoints(c);
  if (a && a->count > 0) return a->points[last ? a->count - 1 : 0];
  return last ? c->endPoint : c->startPoint;
}

// Asks for the part of a curve's record that holds its type and points (a line of one
// piece holds them in the record) to be fetched: walks over the curves in list order read
// records far apart.
void FetchEnds(const Curve* c) {
  const char* at = reinterpret_cast<const char*>(c);
  __builtin_prefetch(&c->curveType);
  __builtin_prefetch(at + sizeof(Curve) - 1);
}

// How far ahead in list order a walk over the records asks for them.
constexpr size_t FetchAhead = 16;

// Room for n entries at least in a scratch array kept from one component to the next: laid
// out at once, and doubled when short, rather than grown an entry at a time.
template <class T> void MakeRoom(std::vector<T>& v, size_t n) {
  if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}

// Curve ends are found through a grid of cells twice as wide as the largest distance
// searched, so that the ends within reach of an end lie in its own cell or the ones next to
// it. Far out, where the cell numbers stop, all ends share the outermost cells. Ends are
// named by slot: 2 * id for a curve's first, 2 * id + 1 for its last.
class CellGrid {
public:
  explicit CellGrid(double reach) : size_(2 * reach) {}
  int32_t Coord(double v) const {
    double c = std::floor(v / size_);
    if (!(c > -2e9)) return -2000000000;
    if (c > 2e9) return 2000000000;
    return static_cast<int32_t>(c);
  }

private:
  double size_;
};

// The ends of the curves that take part in the tracing, by cell, laid out to find the
// components: column by column, within a column by row, then by slot.
class EndCells {
public:
  explicit EndCells(const CellGrid& grid) : grid_(grid) {}

  // Calls link(a, b) for enough pairs of the curves `takes` lets in with ends in one cell
  // or in cells next to each other that all such curves are linked through them: the
  // curves of a cell in a row, and its first with the first of the cell above it and of the
  // up to three cells in the column to its right. `slots` is twice the number of curves,
  // `end(slot)` gives each end and `fetch(curve)` asks for a curve's ends ahead of time; the
  // lowest and highest column of them all come with them, from the walk that looked at them
  // first. A large drawing's columns are laid out a band at a time.
  template <class E, class T, class F, class L>
  void Link(uint32_t slots, int32_t lowX, int32_t highX, E end, T takes, F fetch, L link) {
    // Columns are counted out when they span no more than the ends (as they do unless some
    // lie far out); the rows of a column are few.
    lowX_ = lowX;
    const uint64_t span = slots ? static_cast<uint64_t>(int64_t{highX} - lowX) + 1 : 0;
    if (span > uint64_t{slots} + 1024) {
      SortSparse(slots, end, takes);
      LinkColumns(0, bounds_.size() - 1, link);
      Release();
      return;
    }
    // A counting sort by column: the ends fall into a few runs of curves, each counted and
    // scattered by one thread into places of its own, so that no count is shared between
    // threads.
    const size_t curves = slots / 2;
    const size_t runs = std::clamp<size_t>(slots / std::max<uint64_t>(span, 1), 1, Threads());
    auto eachRun = [&](auto f) {
      parallel::For(runs, 1, [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
          f(k, 2 * (curves * k / runs), 2 * (curves * (k + 1) / runs));
      });
    };
    const size_t width = static_cast<size_t>(span);
    // Band b holds the columns from bandBegin(b) on; each band is laid out with the first
    // column of the next, which its last column links to.
    const size_t bands =
        std::min(std::clamp<size_t>(slots / 1024, 1, 8), std::max<size_t>(width, 1));
    auto bandBegin = [&](size_t b) { return (width * b + bands - 1) / bands; };
    FilledTable<uint8_t>
        in; // by curve: the bands whose columns (with the next band's first) it has an end in
    in.Allocate(curves);
    auto inBands = [&](size_t c) {
      size_t b = c * bands / width;
      return static_cast<uint8_t>(1u << b | (b > 0 && c == bandBegin(b) ? 1u << (b - 1) : 0u));
    };
    FilledTable<uint32_t> at; // by run, then column: how many, then where the next goes
    at.Allocate(runs * width);
    ForPieces(at.size(), PieceSize, [&](size_t, size_t begin, size_t last) {
      std::fill(at.begin() + static_cast<long>(begin), at.begin() + static_cast<long>(last), 0);
    });
    eachRun([&](size_t r, size_t begin, size_t last) {
      uint32_t* counts = at.data() + r * width;
      for (size_t i = begin; i < last; i += 2) {
        if (i + 2 * FetchAhead < last) fetch(i / 2 + FetchAhead);
        in[i / 2] = 0;
        if (!takes(i / 2)) continue;
        size_t first = Column(end(i).x), second = Column(end(i + 1).x);
        ++counts[first];
        ++counts[second];
        in[i / 2] = inBands(first) | inBands(second);
      }
    });
    const size_t sumPieces = (width + PieceSize - 1) / PieceSize;
    std::vector<uint32_t> sums(sumPieces + 1, 0);
    ForPieces(width, PieceSize, [&](size_t piece, size_t begin, size_t last) {
      uint32_t sum = 0;
      for (size_t r = 0; r < runs; ++r)
        for (size_t c = begin; c < last; ++c)
          sum += at[r * width + c];
      sums[piece + 1] = sum;
    });
    for (size_t k = 0; k < sumPieces; ++k)
      sums[k + 1] += sums[k];
    bounds_.resize(width + 1);
    ForPieces(width, PieceSize, [&](size_t piece, size_t begin, size_t last) {
      uint32_t next = sums[piece];
      for (size_t c = begin; c < last; ++c) {
        bounds_[c] = next;
        for (size_t r = 0; r < runs; ++r) {
          uint32_t n = at[r * width + c];
          at[r * width + c] = next;
          next += n;
        }
      }
    });
    bounds_[width] = sums[sumPieces];
    std::vector<uint32_t> shared(runs); // where each run's ends go in the next band's first column
    for (size_t b = 0; b < bands; ++b) {
      const size_t from = bandBegin(b), to = bandBegin(b + 1), laid = std::min(to + 1, width);
      if (from >= to) continue;
      for (size_t r = 0; to < width && r < runs; ++r)
        shared[r] = at[r * width + to];
      base_ = bounds_[from];
      rows_.Allocate(bounds_[laid] - base_);
      const uint8_t mine = static_cast<uint8_t>(1u << b);
      eachRun([&](size_t r, size_t begin, size_t last) {
        uint32_t* next = at.data() + r * width;
        for (size_t i = begin; i < last; i += 2) {
          if (i + 2 * FetchAhead < last && (in[i / 2 + FetchAhead] & mine))
            fetch(i / 2 + FetchAhead);
          if (!(in[i / 2] & mine)) continue;
          for (size_t e = i; e < i + 2; ++e) {
            Point2D p = end(e);
            size_t c = Column(p.x);
            if (c >= from && c < laid)
              rows_[next[c]++ - base_] = {grid_.Coord(p.y), static_cast<int32_t>(e)};
          }
        }
      });
#ifndef NDEBUG
      for (size_t c = from; c < laid; ++c)
        assert(at[(runs - 1) * width + c] == bounds_[c + 1] &&
               "kivClosed: an end left out of its band");
#endif
      for (size_t r = 0; to < width && r < runs; ++r)
        at[r * width + to] = shared[r];
      // Within a column by row, then slot.
      ForPieces(laid - from, ColumnPiece, [&](size_t, size_t begin, size_t last) {
        for (size_t c = from + begin; c < from + last; ++c)
          if (bounds_[c + 1] - bounds_[c] > 1)
            std::sort(rows_.begin() + (bounds_[c] - base_),
                      rows_.begin() + (bounds_[c + 1] - base_));
      });
      LinkColumns(from, to, link);
      rows_.Release();
    }
    Release();
  }

  void Release() {
    rows_.Release();
    Table<uint32_t>().swap(bounds_);
    std::vector<int32_t>().swap(xs_);
  }

private:
  // Links the cells of the columns [from, to), whose rows are laid out with those of the
  // column after them.
  template <class L> void LinkColumns(size_t from, size_t to, L link) const {
    const size_t columns = bounds_.size() - 1;
    auto row = [&](uint32_t i) -> const RowEntry& { return rows_[i - base_]; };
    ForPieces(to - from, ColumnPiece, [&](size_t, size_t begin, size_t last) {
      for (size_t c = from + begin; c < from + last; ++c) {
        const uint32_t end = bounds_[c + 1];
        const bool right = c + 1 < columns && int64_t{ColumnX(c + 1)} == int64_t{ColumnX(c)} + 1;
        uint32_t q = right ? bounds_[c + 1] : 0;
        const uint32_t qEnd = right ? bounds_[c + 2] : 0;
        for (uint32_t i = bounds_[c]; i < end;) {
          const int64_t y = row(i).y;
          const int32_t first = row(i).slot / 2;
          uint32_t j = i + 1;
          for (; j < end && row(j).y == y; ++j)
            link(row(j - 1).slot / 2, row(j).slot / 2);
          if (j < end && row(j).y == y + 1) link(first, row(j).slot / 2);
          if (right) {
            while (q < qEnd && row(q).y < y - 1)
              ++q;
            for (uint32_t r = q; r < qEnd && row(r).y <= y + 1;) {
              link(first, row(r).slot / 2);
              const int32_t ry = row(r).y;
              while (r < qEnd && row(r).y == ry)
                ++r;
            }
          }
          i = j;
        }
      }
    });
  }

  static constexpr size_t ColumnPiece = 256;
  struct RowEntry {
    int32_t y; // the cell's row
    int32_t slot;
    bool operator<(const RowEntry& o) const { return y != o.y ? y < o.y : slot < o.slot; }
  };

  int32_t ColumnX(size_t c) const {
    return xs_.empty() ? lowX_ + static_cast<int32_t>(c) : xs_[c];
  }
  size_t Column(double x) const {
    return static_cast<size_t>(int64_t{grid_.Coord(x)} - lowX_);
  }

  // Ends spread far wider than they are many: sorted by cell, and only the columns that
  // hold any are kept, each with its x.
  template <class E, class T> void SortSparse(uint32_t slots, E end, T takes) {
    struct Entry {
      int32_t x, y, slot;
      bool operator<(const Entry& o) const {
        if (x != o.x) return x < o.x;
        return y != o.y ? y < o.y : slot < o.slot;
      }
    };
    // Pieces of slots put their ends in order, which are then merged pairwise.
    const size_t pieceSlots = std::max<size_t>(PieceSize, 2 * ((slots / 2 + 63) / 64));
    const size_t pieces = (slots + pieceSlots - 1) / pieceSlots;
    std::vector<size_t> from(pieces + 1, 0);
    ForPieces(slots, pieceSlots, [&](size_t piece, size_t begin, size_t last) {
      size_t n = 0;
      for (size_t i = begin; i < last; i += 2)
        if (takes(i / 2)) n += 2;
      from[piece + 1] = n;
    });
    for (size_t k = 0; k < pieces; ++k)
      from[k + 1] += from[k];
    const size_t count = from[pieces];
    FilledTable<Entry> sorted;
    sorted.Allocate(count);
    ForPieces(slots, pieceSlots, [&](size_t piece, size_t begin, size_t last) {
      size_t at = from[piece];
      for (size_t i = begin; i < last; ++i) {
        if (!takes(i / 2)) continue;
        Point2D p = end(i);
        sorted[at++] = {grid_.Coord(p.x), grid_.Coord(p.y), static_cast<int32_t>(i)};
      }
      std::sort(sorted.begin() + from[piece], sorted.begin() + at);
    });
    for (size_t width = 1; width < pieces; width *= 2)
      parallel::For((pieces + 2 * width - 1) / (2 * width), 1, [&](size_t b, size_t e) {
        for (size_t k = b; k < e; ++k) {
          size_t lo = from[2 * width * k], mid = from[std::min(pieces, 2 * width * k + width)];
          size_t hi = from[std::min(pieces, 2 * width * (k + 1))];
          std::inplace_merge(sorted.begin() + lo, sorted.begin() + mid, sorted.begin() + hi);
        }
      });
    rows_.Allocate(count);
    bounds_.push_back(0);
    for (size_t i = 0; i < count; ++i) {
      rows_[i] = {sorted[i].y, sorted[i].slot};
      if (i + 1 == count || sorted[i + 1].x != sorted[i].x) {
        bounds_.push_back(static_cast<uint32_t>(i + 1));
        xs_.push_back(sorted[i].x);
      }
    }
  }

  const CellGrid& grid_;
  int32_t lowX_ = 0;
  FilledTable<RowEntry> rows_; // of the columns laid out, from the row at base_ on
  uint32_t base_ = 0;
  Table<uint32_t> bounds_;  // column c's rows are [bounds_[c], bounds_[c + 1])
  std::vector<int32_t> xs_; // each column's x, when not counted out from lowX_
};

// A set of curve ids with the smallest of them at hand: one bit per id, and one bit per
// word of them that has any set.
class IdSet {
public:
  void Reset(size_t n) {
    words_.assign((n + 63) / 64, 0);
    summary_.assign((words_.size() + 63) / 64, 0);
    count_ = 0;
    low_ = summary_.size();
  }
  bool Empty() const { return count_ == 0; }
  void Insert(int id) {
    size_t w = static_cast<size_t>(id) / 64;
    uint64_t bit = uint64_t{1} << (id % 64);
    if (words_[w] & bit) return;
    words_[w] |= bit;
    summary_[w / 64] |= uint64_t{1} << (w % 64);
    low_ = std::min(low_, w / 64);
    ++count_;
  }
  void Erase(int id) {
    size_t w = static_cast<size_t>(id) / 64;
    uint64_t bit = uint64_t{1} << (id % 64);
    if (!(words_[w] & bit)) return;
    words_[w] &= ~bit;
    if (!words_[w]) summary_[w / 64] &= ~(uint64_t{1} << (w % 64));
    --count_;
  }
  // The smallest id; the set must not be empty.
  int First() {
    while (!summary_[low_])
      ++low_;
    size_t w = low_ * 64 + static_cast<size_t>(std::countr_zero(summary_[low_]));
    return static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(words_[w])));
  }

private:
  std::vector<uint64_t> words_;
  std::vector<uint64_t> summary_;
  size_t count_ = 0;
  size_t low_ = 0; // no summary word before it has a bit set
};

struct PathNode {
  int curve;
  Point2D start; // in the direction of travel
  Point2D end;
  bool reversed;
  bool branch;
};

struct Loop {
  bool found = false;
  int closing = 0; // the node where the loop closes; the loop runs from it to the top
};

// Union-find over curve ids that several threads join at once: a group's root is its
// smallest id, whatever order the joins come in, so the groups and their roots do not
// depend on the threads.
class SharedGroups {
public:
  explicit SharedGroups(FilledTable<int32_t>& parent) : parent_(parent) {}
  int32_t Find(int32_t x) const {
    for (;;) {
      int32_t p = Ref(x).load(std::memory_order_acquire);
      if (p == x) return x;
      int32_t grand = Ref(p).load(std::memory_order_acquire);
      if (grand == p) return p;
      // Halving: the link only ever moves to a smaller id of the same group.
      Ref(x).compare_exchange_weak(p, grand, std::memory_order_acq_rel);
      x = grand;
    }
  }
  void Join(int32_t a, int32_t b) const {
    for (;;) {
      a = Find(a);
      b = Find(b);
      if (a == b) return;
      if (a < b) std::swap(a, b);
      int32_t expected = a;
      if (Ref(a).compare_exchange_strong(expected, b, std::memory_order_acq_rel)) return;
    }
  }

private:
  std::atomic_ref<int32_t> Ref(int32_t x) const { return std::atomic_ref<int32_t>(parent_[x]); }
  FilledTable<int32_t>& parent_;
};

// Traces closed shapes, then open chains, out of the curves of a list.
// A trace or a chain from a curve only ever reaches curves with an end within the largest
// reach searched (the closing tolerance, or the 0.1 of a chain) of an end it has reached.
// So the curves fall into groups, the components, whose tracings never see each other, and
// the components are traced on their own, shared out over the threads. Each records what it
// did that shows outside it - the shapes it accepted, the chains it took - by the curve it
// started from, and the calling thread puts those together in the order one walk over all
// the curves would have met them (see Assemble).
class Tracer {
public:
  Tracer(Curve*& source, bool cutOnly, double tolerance, ClosedShape*& shapes, Curve*& target,
         int32_t& counter, Curve** dropped, KivOrders* orders, bool byScan)
      : source_(source), shapes_(shapes), target_(target), dropped_(dropped), orders_(orders),
        counter_(counter), tol_(tolerance), byScan_(byScan), searchReach_(tolerance + 0.000001),
        reach_(std::max(tolerance + 0.000001, 0.1)), grid_(reach_) {
    if (orders) {
      list_ = orders->source.data();
      listSize_ = orders->source.size();
#ifndef NDEBUG
      size_t k = 0;
      for (Curve* c = source; c; c = c->next, ++k)
        assert(k < listSize_ && list_[k] == c && "kivClosed: the source array is not the list");
      assert(k == listSize_ && "kivClosed: the source array is not the list");
#endif
    } else {
      // The records of a list mostly follow one another in memory at a steady step:
      // fetching ahead by the last step keeps the walk from waiting on each of them.
      uintptr_t before = 0;
      for (Curve* c = source; c; c = c->next) {
        uintptr_t at = reinterpret_cast<uintptr_t>(c);
        __builtin_prefetch(reinterpret_cast<const void*>(at + 16 * (at - before)));
        before = at;
        gathered_.push_back(c);
      }
      list_ = gathered_.data();
      listSize_ = gathered_.size();
    }
    const size_t count = listSize_;
    flags_.Allocate(count);
    const size_t pieces = (count + PieceSize - 1) / PieceSize;
    std::vector<std::pair<int32_t, int32_t>> columns(pieces);
    ForPieces(count, PieceSize, [&](size_t piece, size_t begin, size_t end) {
      int32_t low = INT32_MAX, high = INT32_MIN;
      for (size_t id = begin; id < end; ++id) {
        if (id + FetchAhead < end) FetchEnds(list_[id + FetchAhead]);
        Curve* c = list_[id];
        const PointArrayHeader* a = CurvePoints(c);
        bool points = a && a->count > 0;
        Point2D first = points ? a->points[0] : c->startPoint;
        Point2D last = points ? a->points[a->count - 1] : c->endPoint;
        bool closedSelf =
            std::fabs(first.x - last.x) <= 0.0001 && std::fabs(first.y - last.y) <= 0.0001;
        bool shape = points && !(c->altCurve() && c->altCurve()->curveType == CircleCurveType);
        bool eligible = shape && (!cutOnly || c->penStyle == PenCut);
        // What the tracing leaves the curves marked with: those it can never take, because
        // they close in themselves, stay available.
        c->available = eligible && closedSelf ? 1 : 0;
        flags_[id] = static_cast<uint8_t>(InSource | (closedSelf ? ClosedSelf : 0) |
                                          (eligible ? Eligible : 0) |
                                          (points && a->count == 2 ? TwoPoints : 0));
        int32_t from = grid_.Coord(first.x), to = grid_.Coord(last.x);
        low = std::min({low, from, to});
        high = std::max({high, from, to});
      }
      columns[piece] = {low, high};
    });
    for (const auto& [low, high] : columns) {
      lowX_ = std::min(lowX_, low);
      highX_ = std::max(highX_, high);
    }
  }

  void Run() {
    // Without a reach to split by, all the curves are one component.
    if (byScan_ || std::isnan(tol_))
      OneComponent();
    else
      FindComponents();
    MakeBatches();
    LoopMessages said;
    // A traced tracing draws and shows its boxes as it goes, on this thread.
    for (size_t b = 0; trace_ && b < batches_.size(); ++b)
      TraceBatch(b);
    // The batches cost unevenly: each thread takes the next one as it is done with one.
    std::atomic<size_t> next{0};
    parallel::For(trace_ ? 0 : std::min(Threads(), batches_.size()), 1, [&](size_t, size_t) {
      for (size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < batches_.size();)
        said.Keep(b, [&] { TraceBatch(b); });
    });
    said.Show();
    // What only the searches needed goes before the orders are laid out.
    ids_.Release();
    Assemble();
    local_.Release();
  }

private:
  enum : uint8_t {
    ClosedSelf = 1,
    Eligible = 2,
    InSource = 4,
    Dropped = 8, // left out of the tracing of closed shapes
    IsAvailable = 16,
    StartsShapes = 32, // a tracing of shapes from it showed outside its component
    StartsChain = 64,
    TwoPoints = 128, // its points are its two ends, as they came
  };

  // A shape accepted (or, with none, a restart that found no first curve) and a chain
  // taken, by the curve whose tracing did it; numbered when they are put together.
  struct ShapeEvent {
    int start;
    ClosedShape* shape;
    int32_t number;
  };
  struct ChainEvent {
    int start;
    uint32_t from, count; // its curves in the batch's runs, in their order in the target
    int32_t number;
  };
  // Components traced by one thread, one after another, and what they did, component by
  // component in the order it happened.
  // Where the events started from a curve lie in its batch: few curves start any, so they
  // are kept by curve, sorted once the batch is traced, instead of a table over all curves.
  struct EventAt {
    int32_t start;
    int32_t at; // the first of its shape events, or its chain event
    bool operator<(const EventAt& o) const { return start < o.start; }
  };
  struct Batch {
    size_t compBegin = 0, compEnd = 0;
    std::vector<ShapeEvent> shapes;
    std::vector<ChainEvent> chains;
    std::vector<Curve*> runs;
    std::vector<EventAt> shapesAt, chainAt;
    // The event index of a curve the flags say started some.
    static int32_t At(const std::vector<EventAt>& index, size_t id) {
      auto it = std::lower_bound(index.begin(), index.end(), EventAt{static_cast<int32_t>(id), 0});
      assert(it != index.end() && it->start == static_cast<int32_t>(id));
      return it->at;
    }
  };

  class Walker;

  bool TakesPart(size_t id) const {
    return (flags_[id] & (Eligible | ClosedSelf)) == Eligible;
  }

  void OneComponent() {
    local_.Allocate(listSize_);
    size_t taking = 0;
    for (size_t id = 0; id < listSize_; ++id)
      taking += TakesPart(id) ? 1 : 0;
    ids_.Allocate(taking);
    compBegin_.Allocate(2);
    compBegin_[0] = 0;
    compBegin_[1] = static_cast<uint32_t>(taking);
    size_t k = 0;
    for (size_t id = 0; id < listSize_; ++id) {
      if (!TakesPart(id)) continue;
      local_[id] = static_cast<int32_t>(k);
      ids_[k++] = static_cast<int32_t>(id);
    }
  }

  // Curves join when an end of one lies in the cell of an end of the other or next to it:
  // the cells are twice as wide as any reach, so that holds for every pair a tracing can
  // link, and for some more, which only makes components larger.
  void FindComponents() {
    const size_t n = listSize_;
    FilledTable<int32_t> parent;
    parent.Allocate(n);
    ForPieces(n, PieceSize, [&](size_t, size_t begin, size_t end) {
      for (size_t id = begin; id < end; ++id)
        parent[id] = TakesPart(id) ? static_cast<int32_t>(id) : -1;
    });
    SharedGroups groups(parent);
    {
      // The ends are all as they came: nothing is traced yet.
      EndCells cells(grid_);
      cells.Link(
          static_cast<uint32_t>(2 * n), lowX_, highX_,
          [&](size_t slot) { return EndAsCame(list_[slot / 2], slot & 1); },
          [&](size_t id) { return TakesPart(id); }, [&](size_t id) { FetchEnds(list_[id]); },
          [&](int a, int b) { groups.Join(a, b); });
    }
    // Each curve's component, -1 for those no tracing can take.
    FilledTable<int32_t> compOf;
    compOf.Allocate(n);
    // Roots numbered in list order; a component's number is its root's.
    size_t pieces = (n + PieceSize - 1) / PieceSize;
    std::vector<size_t> roots(pieces + 1, 0);
    ForPieces(n, PieceSize, [&](size_t piece, size_t begin, size_t end) {
      size_t found = 0;
      for (size_t id = begin; id < end; ++id) {
        if (!TakesPart(id)) {
          compOf[id] = -1;
          continue;
        }
        compOf[id] = groups.Find(static_cast<int32_t>(id));
        if (compOf[id] == static_cast<int32_t>(id)) ++found;
      }
      roots[piece + 1] = found;
    });
    for (size_t k = 0; k < pieces; ++k)
      roots[k + 1] += roots[k];
    const size_t components = roots[pieces];
    // The union-find table now takes each root's component number.
    ForPieces(n, PieceSize, [&](size_t piece, size_t begin, size_t end) {
      int32_t next = static_cast<int32_t>(roots[piece]);
      for (size_t id = begin; id < end; ++id)
        if (compOf[id] == static_cast<int32_t>(id)) parent[id] = next++;
    });
    std::vector<std::atomic<uint32_t>> sizes(components);
    ForPieces(n, PieceSize, [&](size_t, size_t begin, size_t end) {
      for (size_t id = begin; id < end; ++id)
        if (compOf[id] >= 0) {
          compOf[id] = parent[compOf[id]];
          sizes[compOf[id]].fetch_add(1, std::memory_order_relaxed);
        }
    });
    parent.Release();
    compBegin_.Allocate(components + 1);
    compBegin_[0] = 0;
    for (size_t k = 0; k < components; ++k)
      compBegin_[k + 1] = compBegin_[k] + sizes[k].load(std::memory_order_relaxed);
    for (size_t k = 0; k < components; ++k)
      sizes[k].store(compBegin_[k], std::memory_order_relaxed);
    ids_.Allocate(compBegin_[components]);
    local_.Allocate(n);
    ForPieces(n, PieceSize, [&](size_t, size_t begin, size_t end) {
      for (size_t id = begin; id < end; ++id)
        if (compOf[id] >= 0)
          ids_[sizes[compOf[id]].fetch_add(1, std::memory_order_relaxed)] =
              static_cast<int32_t>(id);
    });
    // Each component's curves in list order, and each curve's place among them.
    parallel::For(components, 256, [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; ++k) {
        auto from = ids_.begin() + static_cast<long>(compBegin_[k]);
        auto to = ids_.begin() + static_cast<long>(compBegin_[k + 1]);
        std::sort(from, to);
        for (auto it = from; it != to; ++it)
          local_[*it] = static_cast<int32_t>(it - from);
      }
    });
  }

  // Runs of whole components of about equal numbers of curves, many per thread.
  void MakeBatches() {
    size_t components = compBegin_.size() - 1;
    size_t total = ids_.size();
    size_t want = std::max<size_t>(512, total / (Threads() * 32));
    for (size_t k = 0; k < components;) {
      Batch b;
      b.compBegin = k;
      size_t start = compBegin_[k];
      while (k < components && (k == b.compBegin || compBegin_[k + 1] - start <= want))
        ++k;
      b.compEnd = k;
      batches_.push_back(std::move(b));
    }
  }

  void TraceBatch(size_t b);

  // One walk over all the curves takes its next path or chain from the first available
  // curve in list order. A step from a curve `first` only ever makes curves available again
  // that were available before it (those it took and gave back), all at or after `first`,
  // and it only touches `first`'s component: so the set of available curves only shrinks
  // from step to step, each component's own steps come in the order they come when it is
  // walked alone, by starts that never go down, and the walk over all of them takes those
  // steps merged by their starts (a start repeats only within its own component, where its
  // steps follow each other). Steps that showed nothing outside their component need no
  // place in the merge.
  void Assemble() {
    const size_t n = listSize_;
    const size_t pieces = (n + PieceSize - 1) / PieceSize;
    struct Count {
      size_t shapeEvents = 0, shapes = 0, chains = 0, rest = 0;
    };
    std::vector<Count> counts(pieces + 1);
    ForPieces(n, PieceSize, [&](size_t piece, size_t begin, size_t end) {
      Count& c = counts[piece + 1];
      for (size_t id = begin; id < end; ++id) {
        uint8_t f = flags_[id];
        if (f & InSource) ++c.rest;
        if (f & StartsChain) ++c.chains;
        if (!(f & StartsShapes)) continue;
        const Batch& batch = batches_[static_cast<size_t>(local_[id])];
        for (size_t e = static_cast<size_t>(Batch::At(batch.shapesAt, id));
             e < batch.shapes.size() && batch.shapes[e].start == static_cast<int>(id); ++e) {
          ++c.shapeEvents;
          if (batch.shapes[e].shape) ++c.shapes;
        }
      }
    });
    for (size_t k = 0; k < pieces; ++k) {
      counts[k + 1].shapeEvents += counts[k].shapeEvents;
      counts[k + 1].shapes += counts[k].shapes;
      counts[k + 1].chains += counts[k].chains;
      counts[k + 1].rest += counts[k].rest;
    }
    const Count all = counts[pieces];
    const int32_t start = counter_;
    const int32_t chainsFrom = start + static_cast<int32_t>(all.shapes);
    const int32_t restFrom = chainsFrom + static_cast<int32_t>(all.chains);
    std::vector<ShapeEvent*> shapeOrder(all.shapeEvents);
    std::vector<ChainEvent*> chainOrder(all.chains);
    ForPieces(n, PieceSize, [&](size_t piece, size_t begin, size_t end) {
      size_t at = counts[piece].shapeEvents, chainAt = counts[piece].chains;
      int32_t number = start + static_cast<int32_t>(counts[piece].shapes);
      for (size_t id = begin; id < end; ++id) {
        uint8_t f = flags_[id];
        if (!(f & (StartsShapes | StartsChain))) continue;
        Batch& batch = batches_[static_cast<size_t>(local_[id])];
        if (f & StartsShapes)
          for (size_t e = static_cast<size_t>(Batch::At(batch.shapesAt, id));
               e < batch.shapes.size() && batch.shapes[e].start == static_cast<int>(id); ++e) {
            ShapeEvent& ev = batch.shapes[e];
            if (ev.shape) ev.number = ++number;
            shapeOrder[at++] = &ev;
          }
        if (f & StartsChain) {
          ChainEvent& ev = batch.chains[static_cast<size_t>(Batch::At(batch.chainAt, id))];
          ev.number = chainsFrom + 1 + static_cast<int32_t>(chainAt);
          chainOrder[chainAt++] = &ev;
        }
      }
    });
    // Each shape goes to the front of the list as it is accepted.
    for (ShapeEvent* ev : shapeOrder) {
      if (!ev->shape) {
        DebugWarn("1 in kivClosed");
        continue;
      }
      ev->shape->next = shapes_;
      shapes_ = ev->shape;
    }
    parallel::For(batches_.size(), 1, [&](size_t begin, size_t end) {
      for (size_t b = begin; b < end; ++b) {
        const Batch& batch = batches_[b];
        for (const ShapeEvent& ev : batch.shapes)
          if (ev.shape)
            for (Curve* c = ev.shape->curves; c; c = c->next)
              c->contour = ev.number;
        for (const ChainEvent& ev : batch.chains)
          for (uint32_t k = 0; k < ev.count; ++k)
            batch.runs[ev.from + k]->contour = ev.number;
      }
    });
    // The target: the chains, the latest first as each went to its front, then what it
    // held, then what no tracing took, in list order, numbered one by one.
    std::vector<size_t> runAt(chainOrder.size() + 1, 0);
    for (size_t k = 0; k < chainOrder.size(); ++k)
      runAt[k + 1] = runAt[k] + chainOrder[chainOrder.size() - 1 - k]->count;
    size_t held = 0;
    for (const Curve* c = target_; c; c = c->next)
      ++held;
    FilledTable<Curve*> order;
    order.Allocate(runAt.back() + held + all.rest);
    parallel::For(chainOrder.size(), 1024, [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; ++k) {
        const ChainEvent& ev = *chainOrder[chainOrder.size() - 1 - k];
        const Batch& batch = batches_[static_cast<size_t>(local_[ev.start])];
        std::copy_n(batch.runs.begin() + ev.from, ev.count, order.begin() + runAt[k]);
      }
    });
    size_t at = runAt.back();
    for (Curve* c = target_; c; c = c->next)
      order[at++] = c;
    ForPieces(n, PieceSize, [&](size_t piece, size_t begin, size_t end) {
      size_t k = counts[piece].rest;
      for (size_t id = begin; id < end; ++id)
        if (flags_[id] & InSource) {
          list_[id]->contour = restFrom + 1 + static_cast<int32_t>(k);
          order[at + k++] = list_[id];
        }
    });
    counter_ = restFrom + static_cast<int32_t>(all.rest);
    source_ = nullptr;
    LinkTarget(order);
  }

  // Links the target in the order given, leaving out the curves that close in themselves:
  // they shape nothing here. Those go to the front of the dropped list one by one, or are
  // freed. With orders asked for, the lists' arrays come from the same order.
  void LinkTarget(const FilledTable<Curve*>& order) {
    const size_t n = order.size();
    const size_t pieces = (n + PieceSize - 1) / PieceSize;
    // Each piece's first and last kept and dropped curve, linked within it, and how many.
    struct Ends {
      Curve *keptFirst = nullptr, *keptLast = nullptr, *dropFirst = nullptr, *dropLast = nullptr;
      size_t kept = 0, drops = 0;
    };
    std::vector<Ends> ends(pieces + 1);
    FilledTable<uint8_t> closing;
    if (orders_) closing.Allocate(n);
    ForPieces(n, PieceSize, [&](size_t piece, size_t begin, size_t end) {
      Ends& e = ends[piece + 1];
      for (size_t i = begin; i < end; ++i) {
        Curve* c = order[i];
        const PointArrayHeader* pts = CurvePoints(c);
        bool fromCircle = c->altCurve() && c->altCurve()->curveType == CircleCurveType;
        bool closes = false;
        if (pts && !fromCircle) {
          Point2D a = pts->count > 0 ? pts->points[0] : c->startPoint;
          Point2D b = pts->count > 0 ? pts->points[pts->count - 1] : c->endPoint;
          closes = std::fabs(a.x - b.x) < 0.1 && std::fabs(a.y - b.y) < 0.1;
        }
        if (orders_) closing[i] = closes;
        if (!closes) {
          c->prev = e.keptLast;
          if (e.keptLast)
            e.keptLast->next = c;
          else
            e.keptFirst = c;
          e.keptLast = c;
          c->next = nullptr;
          ++e.kept;
        } else {
          // Against the target's order: each goes to the front.
          c->next = e.dropLast;
          if (e.dropLast)
            e.dropLast->prev = c;
          else
            e.dropFirst = c;
          e.dropLast = c;
          c->prev = nullptr;
          ++e.drops;
        }
      }
    });
    target_ = nullptr;
    Curve* keptTail = nullptr;
    Curve* heldDropped = dropped_ ? *dropped_ : nullptr;
    Curve* droppedHead = heldDropped;
    for (size_t k = 1; k <= pieces; ++k) {
      const Ends& e = ends[k];
      if (e.keptFirst) {
        e.keptFirst->prev = keptTail;
        if (keptTail)
          keptTail->next = e.keptFirst;
        else
          target_ = e.keptFirst;
        keptTail = e.keptLast;
      }
      if (e.dropFirst) {
        e.dropFirst->next = droppedHead;
        if (droppedHead) droppedHead->prev = e.dropFirst;
        droppedHead = e.dropLast;
      }
      // From here on: how many come before the piece.
      ends[k].kept += ends[k - 1].kept;
      ends[k].drops += ends[k - 1].drops;
    }
    if (orders_) MakeOrders(order, closing, ends, heldDropped);
    if (dropped_) {
      *dropped_ = droppedHead;
      return;
    }
    while (droppedHead) {
      Curve* next = droppedHead->next;
      KillCurvePtr(droppedHead);
      droppedHead = next;
    }
  }

  // The target's array, then the dropped list's: the newly dropped against their order,
  // then what it held. The source's array is used up by now: its room takes the target.
  template <class Ends>
  void MakeOrders(const FilledTable<Curve*>& order, const FilledTable<uint8_t>& closing,
                  const std::vector<Ends>& ends, Curve* heldDropped) {
    const size_t kept = ends.back().kept, drops = ends.back().drops;
    std::vector<Curve*>& target = orders_->target;
    std::vector<Curve*>& dropped = orders_->dropped;
    target.swap(orders_->source);
    orders_->source.clear();
    list_ = nullptr;
    target.resize(kept);
    dropped.clear();
    dropped.resize(dropped_ ? drops : 0);
    ForPieces(order.size(), PieceSize, [&](size_t piece, size_t begin, size_t end) {
      size_t keptAt = ends[piece].kept, dropAt = ends[piece].drops;
      for (size_t i = begin; i < end; ++i)
        if (!closing[i])
          target[keptAt++] = order[i];
        else if (dropped_)
          dropped[drops - 1 - dropAt++] = order[i];
    });
    if (dropped_)
      for (Curve* c = heldDropped; c; c = c->next)
        dropped.push_back(c);
  }

  Curve*& source_;
  ClosedShape*& shapes_;
  Curve*& target_;
  Curve** dropped_;
  KivOrders* orders_; // given: the source's array; made: the target's and dropped's
  int32_t& counter_;
  double tol_;
  bool byScan_;                  // every search looks at every curve
  double searchReach_;           // the largest reach the tracing of shapes searches with
  double reach_;                 // the largest reach any search has
  Table<Curve*> gathered_;       // the list as walked, when no array of it came
  Curve* const* list_ = nullptr; // the curves by id, in list order
  size_t listSize_ = 0;
  FilledTable<uint8_t> flags_;
  CellGrid grid_;
  int32_t lowX_ = INT32_MAX, highX_ = INT32_MIN; // the grid columns the ends lie in
  // Each taking curve's place among its component's; once its component is traced, the
  // batch of a curve that started events.
  FilledTable<int32_t> local_;
  FilledTable<int32_t> ids_;        // the curves of each component, in list order, one by one
  FilledTable<uint32_t> compBegin_; // where each component's curves begin in ids_
  std::vector<Batch> batches_;
  // The developers' drawing trace; nil when this tracing is not traced.
  void (*const trace_)(const Curve*, uint32_t) = KivTraceActive() ? KivTraceDrawer : nullptr;
};

// The tracing of one component after another: all its state but the shared tables, which
// it reads and writes only at the curves of the component it traces.
class Tracer::Walker {
public:
  Walker(Tracer& t, Batch& batch) : t_(t), batch_(batch) {}

  void Trace(size_t comp) {
    comp_ = static_cast<int32_t>(comp);
    ids_ = t_.ids_.data() + t_.compBegin_[comp];
    count_ = t_.compBegin_[comp + 1] - t_.compBegin_[comp];
    nearSlot_ = -1;
    near_.clear();
    pathIndex_.assign(count_, -1);
    secondMark_.assign(count_, 0);
    // A path, and a second try's curves, hold each curve of the component once at most.
    MakeRoom(path_, count_);
    MakeRoom(firstPath_, count_);
    MakeRoom(visited2_, count_);
    secondStamp_ = 0;
    // The tracing turns some of the curves round: their ends as they came are kept here.
    ends_.resize(2 * count_);
    for (size_t k = 0; k < count_; ++k) {
      if (k + FetchAhead < count_) FetchEnds(t_.list_[ids_[k + FetchAhead]]);
      const Curve* c = t_.list_[ids_[k]];
      ends_[2 * k] = EndAsCame(c, false);
      ends_[2 * k + 1] = EndAsCame(c, true);
    }
    if (count_ > ScannedComponent && !t_.byScan_) {
      IndexEnds();
      marks_.assign((count_ + 63) / 64, 0);
    }
    ResetAvailability();
    while (!starts_.Empty())
      TraceShapeFrom(ids_[starts_.First()]);
    ResetAvailability();
    while (!starts_.Empty())
      ChainFrom(ids_[starts_.First()]);
  }

private:
  // The ends of a curve as it came.
  const Point2D& FirstOf(int id) const { return ends_[2 * static_cast<size_t>(t_.local_[id])]; }
  const Point2D& LastOf(int id) const { return ends_[2 * static_cast<size_t>(t_.local_[id]) + 1]; }

  // Up to this many curves, a search looks at the ends of all the curves of the component;
  // beyond, at those in its cells.
  static constexpr size_t ScannedComponent = 16;
  // An end of a curve of the component, among the ends of its grid cell.
  struct CellEnd {
    double x; // not a number as infinity, to sort
    int32_t slot;
  };
  static uint64_t CellKey(int64_t x, int64_t y) {
    return uint64_t{static_cast<uint32_t>(x) ^ 0x80000000u} << 32 |
           (static_cast<uint32_t>(y) ^ 0x80000000u);
  }

  // Where a cell's ends lie in cellEnds_; an empty place has no cell (no cell lies at
  // the lowest column and row, beyond the outermost ones).
  struct CellRun {
    uint64_t cell = 0;
    uint32_t begin = 0, end = 0;
  };
  static constexpr size_t Crowded = 16;

  // The ends of the component's curves cell by cell, and the cells by a table of their keys.
  // A search takes a cell's ends as a set, so they are laid out by counting them into their
  // cells; only a crowded cell, searched by halving, has its ends put in order of x.
  void IndexEnds() {
    const size_t ends = 2 * count_;
    size_t places = 16;
    while (places < 2 * ends) // at most half of them taken
      places *= 2;
    cellShift_ = 64 - std::countr_zero(places);
    // Every place empty (all its bytes zero): cleared at once rather than a place at a time.
    static_assert(std::is_trivially_copyable_v<CellRun>);
    cellRuns_.resize(places);
    std::memset(static_cast<void*>(cellRuns_.data()), 0, places * sizeof(CellRun));
    endPlaces_.resize(ends);
    // Each cell's count first, in its run's end.
    for (size_t e = 0; e < ends; ++e) {
      const Point2D& p = ends_[e];
      const uint64_t cell = CellKey(t_.grid_.Coord(p.x), t_.grid_.Coord(p.y));
      size_t at = Place(cell);
      while (cellRuns_[at].cell != 0 && cellRuns_[at].cell != cell)
        at = (at + 1) & (places - 1);
      cellRuns_[at].cell = cell;
      ++cellRuns_[at].end;
      endPlaces_[e] = static_cast<uint32_t>(at);
    }
    uint32_t next = 0;
    for (CellRun& run : cellRuns_) {
      if (run.cell == 0) continue;
      run.begin = next;
      next += run.end;
      run.end = run.begin;
    }
    cellEnds_.resize(ends);
    for (size_t e = 0; e < ends; ++e) {
      const Point2D& p = ends_[e];
      cellEnds_[cellRuns_[endPlaces_[e]].end++] = {std::isnan(p.x) ? HUGE_VAL : p.x,
                                                   2 * ids_[e / 2] + static_cast<int32_t>(e & 1)};
    }
    for (const CellRun& run : cellRuns_)
      if (run.end - run.begin > Crowded)
        std::sort(cellEnds_.begin() + run.begin, cellEnds_.begin() + run.end,
                  [](const CellEnd& a, const CellEnd& b) { return a.x < b.x; });
  }
  size_t Place(uint64_t cell) const {
    return static_cast<size_t>((cell * 0x9e3779b97f4a7c15ull) >> cellShift_);
  }
  const CellRun* FindCell(uint64_t cell) const {
    for (size_t at = Place(cell);; at = (at + 1) & (cellRuns_.size() - 1)) {
      const CellRun& run = cellRuns_[at];
      if (run.cell == cell) return &run;
      if (run.cell == 0) return nullptr;
    }
  }

  // The curves of the component with an end that may lie within reach of p, in list order,
  // once each: those with an end within twice the reach of it in x and y (rounding cannot
  // put an end within reach outside that), or in a large component those with an end in the
  // cells that the reach around p meets and within twice the reach of it in x. The reach is
  // at most the grid's.
  void Near(const Point2D& p, double reach, std::vector<int>& out) const {
    const double twice = 2 * reach;
    if (count_ <= ScannedComponent) {
      for (size_t k = 0; k < count_; ++k) {
        const Point2D& a = ends_[2 * k];
        const Point2D& b = ends_[2 * k + 1];
        if ((std::fabs(a.x - p.x) <= twice && std::fabs(a.y - p.y) <= twice) ||
            (std::fabs(b.x - p.x) <= twice && std::fabs(b.y - p.y) <= twice))
          out.push_back(ids_[k]);
      }
      return;
    }
    // Not a number is never within reach.
    const double lo = p.x - twice, hi = p.x + twice;
    if (std::isnan(lo) || std::isnan(hi)) return;
    const int64_t ox = t_.grid_.Coord(p.x), oy = t_.grid_.Coord(p.y);
    const int64_t x0 = std::max<int64_t>(t_.grid_.Coord(p.x - reach), ox - 1);
    const int64_t x1 = std::min<int64_t>(t_.grid_.Coord(p.x + reach), ox + 1);
    const int64_t y0 = std::max<int64_t>(t_.grid_.Coord(p.y - reach), oy - 1);
    const int64_t y1 = std::min<int64_t>(t_.grid_.Coord(p.y + reach), oy + 1);
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) {
        const CellRun* run = FindCell(CellKey(x, y));
        if (!run) continue;
        auto it = cellEnds_.begin() + run->begin, end = cellEnds_.begin() + run->end;
        // A crowded cell is searched by halving.
        if (run->end - run->begin > Crowded) {
          it = std::partition_point(it, end, [&](const CellEnd& e) { return e.x < lo; });
          for (; it != end && it->x <= hi; ++it)
            out.push_back(it->slot / 2);
          continue;
        }
        for (; it != end; ++it)
          if (it->x >= lo && it->x <= hi) out.push_back(it->slot / 2);
      }
  }

  // In order, once each. A search finds a few curves: they are put in order by insertion,
  // which is most of the cost of a search where a sort is called for each. Many, from a
  // crowded cell, are set as bits of their places in the component and read back in order,
  // when their places lie close enough for the bits to be fewer than a sort's steps.
  void SortUnique(std::vector<int>& ids) {
    const size_t n = ids.size();
    if (n > 16) {
      size_t low = SIZE_MAX, high = 0;
      for (int id : ids) {
        size_t word = static_cast<size_t>(t_.local_[id]) / 64;
        low = std::min(low, word);
        high = std::max(high, word);
      }
      if (high - low > 4 * n) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return;
      }
      for (int id : ids) {
        size_t place = static_cast<size_t>(t_.local_[id]);
        marks_[place / 64] |= uint64_t{1} << (place % 64);
      }
      ids.clear();
      for (size_t word = low; word <= high; ++word) {
        for (uint64_t bits = marks_[word]; bits; bits &= bits - 1)
          ids.push_back(ids_[word * 64 + static_cast<size_t>(std::countr_zero(bits))]);
        marks_[word] = 0;
      }
      return;
    }
    int* at = ids.data();
    size_t kept = n > 0 ? 1 : 0;
    for (size_t i = 1; i < n; ++i) {
      const int id = at[i];
      size_t j = kept;
      while (j > 0 && at[j - 1] > id)
        --j;
      if (j > 0 && at[j - 1] == id) continue;
      for (size_t m = kept; m > j; --m)
        at[m] = at[m - 1];
      at[j] = id;
      ++kept;
    }
    ids.resize(kept);
  }
  bool Available(int id) const { return t_.flags_[id] & IsAvailable; }

  void SetAvailable(int id, bool on) {
    uint8_t& f = t_.flags_[id];
    on = on && (f & InSource) && !(f & Dropped);
    if (static_cast<bool>(f & IsAvailable) == on) return;
    f ^= IsAvailable;
    if (on)
      starts_.Insert(t_.local_[id]);
    else
      starts_.Erase(t_.local_[id]);
  }

  void ResetAvailability() {
    starts_.Reset(count_);
    for (size_t k = 0; k < count_; ++k) {
      int id = ids_[k];
      t_.flags_[id] &= static_cast<uint8_t>(~(Dropped | IsAvailable));
      SetAvailable(id, true);
    }
  }

  // Ids of the curves of the component that may have an end within reach of p (see Near),
  // in list order, once each; valid until the next search. The ends never move, so the curves found
  // from one end serve every later search from it with no larger reach: the tracing looks
  // from the same end for a closure and then for the next curve.
  const std::vector<int>& CurvesNear(int slot, const Point2D& p, double reach) {
    // The scan meets every curve; a curve alone in its component meets only itself, which
    // is never available when searched from (most of a drawing's components are such).
    if (t_.byScan_ || count_ == 1) {
      if (near_.empty()) near_.assign(ids_, ids_ + count_);
      return near_;
    }
    if (slot == nearSlot_ && reach <= nearReach_) return near_;
    reach = std::max(reach, t_.searchReach_);
    near_.clear();
    Near(p, reach, near_);
    if (count_ > ScannedComponent) SortUnique(near_);
    nearSlot_ = slot;
    nearReach_ = reach;
    return near_;
  }

  // The grid slot of the end a node arrives at.
  static int EndSlot(const PathNode& node) { return 2 * node.curve + (node.reversed ? 0 : 1); }

  void Push(int id, bool reversed, bool branch) {
    PathNode node{id, reversed ? LastOf(id) : FirstOf(id), reversed ? FirstOf(id) : LastOf(id),
                  reversed, branch};
    pathIndex_[t_.local_[id]] = static_cast<int>(path_.size());
    path_.push_back(node);
    SetAvailable(id, false);
    if (t_.trace_) t_.trace_(t_.list_[id], KivTakenColour);
    if (tracing2_) visited2_.push_back(id);
  }

  void Pop() {
    pathIndex_[t_.local_[path_.back().curve]] = -1;
    path_.pop_back();
  }

  void ClearPath() {
    while (!path_.empty())
      Pop();
  }

  // A candidate of the traced tracing, with its score.
  void Tested(int id, double score) {
    t_.trace_(t_.list_[id], KivTestedColour);
    DebugWarn1("testAngle ", score);
  }

  static double Score(double phi) {
    double r = phi * DegreeFactor;
    if (phi == 0) return 4;
    if (phi <= 90) return std::sin(r);
    if (phi < 180) return 1 - std::cos(r);
    if (phi <= 270) return 2 - std::sin(r);
    return 3 + std::cos(r);
  }

  // Extends the path by the sharpest turn to the right at its end. The component holds no
  // curve that closes in itself. Most ends meet one curve only: a turn is scored once there
  // is a choice.
  bool Extend() {
    const PathNode& top = path_.back();
    Point2D e = top.end;
    Point2D back = Subtract2D(e, top.start);
    double reach = t_.tol_ + 0.0000001;
    auto score = [&](int id, bool reversed, bool touchesBoth) {
      if (touchesBoth) return 0.0;
      Point2D out = Subtract2D(e, reversed ? FirstOf(id) : LastOf(id));
      if (!(Length2D(back) >= 0.001 && Length2D(out) >= 0.001)) return 100000.0;
      double phi = std::atan2(Cross(back, out), Dot2D(back, out)) / DegreeFactor;
      if (phi < 0) phi += 360;
      if (phi >= 360) phi -= 360;
      return Score(phi);
    };
    int best = -1;
    bool bestReversed = false, bestBoth = false;
    double bestScore = 0;
    int candidates = 0;
    for (int id : CurvesNear(EndSlot(top), e, reach)) {
      if (!Available(id)) continue;
      bool touchFirst = Manhattan(FirstOf(id), e) < reach;
      bool touchLast = Manhattan(LastOf(id), e) < reach;
      if (!touchFirst && !touchLast) continue;
      bool reversed = !touchFirst;
      if (t_.trace_) Tested(id, score(id, reversed, touchFirst && touchLast));
      if (++candidates == 1) {
        best = id;
        bestReversed = reversed;
        bestBoth = touchFirst && touchLast;
        continue;
      }
      if (candidates == 2) bestScore = score(best, bestReversed, bestBoth);
      double s = score(id, reversed, touchFirst && touchLast);
      if (s < bestScore) {
        best = id;
        bestScore = s;
        bestReversed = reversed;
      }
    }
    if (best < 0) return false;
    Push(best, bestReversed, candidates > 1);
    return true;
  }

  // The node below the top whose start closes the path at its end, closer than `best`.
  int FindClosure(double& best) {
    int top = static_cast<int>(path_.size()) - 1;
    Point2D e = path_[top].end;
    double acc = Manhattan(e, path_[top].start);
    int deepest = -1;
    for (int k = top - 1; k >= 0; --k) {
      acc += Manhattan(e, path_[k].start);
      if (acc > 3 * t_.tol_) {
        deepest = k;
        break;
      }
    }
    if (deepest < 0) return -1;
    // Every node starts at an end of its curve, so the nodes near the end point are found
    // among the curves near it.
    int closing = -1;
    for (int id : CurvesNear(EndSlot(path_[top]), e, best)) {
      int k = pathIndex_[t_.local_[id]];
      if (k < 0 || k > deepest) continue;
      double d = Manhattan(e, path_[k].start);
      if (d < best || (d == best && closing >= 0 && k > closing)) {
        best = d;
        closing = k;
      }
    }
    return closing;
  }

  Loop TraceLoop(int first, bool reversed) {
    Push(first, reversed, false);
    double best = t_.tol_ + 0.000001;
    int closing = -1;
    while (true) {
      if (!Extend()) {
        if (closing >= 0) return {true, closing};
        // A dead end: back up to the last place where there was a choice.
        bool resumed = false;
        while (!path_.empty() && !resumed) {
          resumed = path_.back().branch;
          if (t_.trace_) t_.trace_(t_.list_[path_.back().curve], KivRejectedColour);
          Pop();
        }
        if (path_.empty()) return {};
        continue;
      }
      int found = FindClosure(best);
      if (found >= 0) {
        closing = found;
        if (best < 0.00001) return {true, closing};
      } else if (closing >= 0) {
        // The further curve brought no closer closure: take it back.
        SetAvailable(path_.back().curve, true);
        if (t_.trace_) t_.trace_(t_.list_[path_.back().curve], KivRejectedColour);
        Pop();
        return {true, closing};
      }
    }
  }

  // How many points TravelPoints gives for the node.
  size_t TravelPointCount(const PathNode& node) const {
    if (t_.flags_[node.curve] & TwoPoints) return 2;
    const PointArrayHeader* a = CurvePoints(t_.list_[node.curve]);
    return a && a->count > 0 ? static_cast<size_t>(a->count) : 0;
  }

  // A curve on the path is untouched since the tracing began: one of two points has them
  // at hand without a look at its record.
  void TravelPoints(const PathNode& node, std::vector<Point2D>& pts) const {
    if (t_.flags_[node.curve] & TwoPoints) {
      const Point2D ends[2] = {node.start, node.end};
      pts.insert(pts.end(), ends, ends + 2);
      return;
    }
    const PointArrayHeader* a = CurvePoints(t_.list_[node.curve]);
    if (!a || a->count <= 0) return;
    // A curve's points go in at once: one call a curve instead of one a point, which the
    // fuzzing's builds do not inline.
    const Point2D* first = a->points;
    const Point2D* last = a->points + a->count;
    if (node.reversed)
      pts.insert(pts.end(), std::make_reverse_iterator(last), std::make_reverse_iterator(first));
    else
      pts.insert(pts.end(), first, last);
  }

  double LoopTurnSum(const Loop& loop) {
    std::vector<Point2D>& pts = loopPoints_;
    pts.clear();
    size_t points = 0;
    for (size_t k = loop.closing; k < path_.size(); ++k)
      points += TravelPointCount(path_[k]);
    MakeRoom(pts, points);
    for (size_t k = loop.closing; k < path_.size(); ++k)
      TravelPoints(path_[k], pts);
    std::vector<Point2D>& dirs = loopDirs_;
    dirs.clear();
    MakeRoom(dirs, pts.size());
    size_t from = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
      Point2D d = Subtract2D(pts[from], pts[i]);
      if (Length2D(d) < 0.01) continue;
      dirs.push_back(d);
      from = i;
    }
    double sum = ClosedTurnSum(dirs.data(), dirs.size());
    if (t_.trace_) {
      KivTraceTurns(pts);
      DebugWarn1(AnyBranch() ? "branches : " : "no branch : ", sum);
    }
    return sum;
  }

  bool AnyBranch() const {
    for (const PathNode& node : path_)
      if (node.branch) return true;
    return false;
  }

  void Record(int first, ClosedShape* shape) {
    uint8_t& f = t_.flags_[first];
    if (!(f & StartsShapes)) {
      f |= StartsShapes;
      batch_.shapesAt.push_back({first, static_cast<int32_t>(batch_.shapes.size())});
    }
    batch_.shapes.push_back({first, shape, 0});
  }

  void Accept(int first, const Loop& loop, bool againstTravel, bool selfOverlap) {
    ClosedShape* shape = new (std::nothrow) ClosedShape();
    if (!shape) OutOfRam();
    shape->selfOverlap = selfOverlap ? 1 : 0;
    for (const PathNode& node : path_)
      SetAvailable(node.curve, true);
    size_t count = path_.size() - static_cast<size_t>(loop.closing);
    Curve* tail = nullptr;
    for (size_t n = 0; n < count; ++n) {
      const PathNode& node =
          path_[againstTravel ? path_.size() - 1 - n : static_cast<size_t>(loop.closing) + n];
      t_.flags_[node.curve] &= static_cast<uint8_t>(~InSource);
      SetAvailable(node.curve, false);
      Curve* c = t_.list_[node.curve];
      if (t_.trace_) t_.trace_(c, KivAcceptedColour);
      if (node.reversed != againstTravel) {
        ReversePointOrder(c, true);
      }
      c->prev = tail;
      if (tail)
        tail->next = c;
      else
        shape->curves = c;
      tail = c;
    }
    if (tail) tail->next = nullptr;
    ClearPath();
    Record(first, shape);
  }

  void TraceShapeFrom(int first) {
    Loop loop = TraceLoop(first, false);
    if (!loop.found) {
      ClearPath();
      return;
    }
    double sum = LoopTurnSum(loop);
    if (std::fabs(sum + 360) <= 5) {
      Accept(first, loop, false, false);
      return;
    }
    if (std::fabs(sum - 360) > 5) {
      Accept(first, loop, false, true);
      return;
    }
    if (!AnyBranch()) {
      Accept(first, loop, true, false);
      return;
    }
    // Turned the wrong way round at a branch: try once more the other way from the same
    // curve before giving up on the curves both tries took.
    std::vector<int>& firstPath = firstPath_;
    firstPath.clear();
    for (const PathNode& node : path_)
      firstPath.push_back(node.curve);
    for (int id : firstPath)
      SetAvailable(id, true);
    ClearPath();
    if (!Available(first)) {
      Record(first, nullptr);
      return;
    }
    tracing2_ = true;
    visited2_.clear();
    Loop again = TraceLoop(first, true);
    tracing2_ = false;
    if (again.found && std::fabs(LoopTurnSum(again) + 360) <= 5) {
      Accept(first, again, false, false);
      return;
    }
    ClearPath();
    // The curves of the second try are marked, not sorted to be searched: both tries of
    // every failing shape of a tangle came through here.
    ++secondStamp_;
    for (int id : visited2_) {
      SetAvailable(id, true);
      secondMark_[static_cast<size_t>(t_.local_[id])] = secondStamp_;
    }
    for (int id : firstPath)
      SetAvailable(id, true);
    std::sort(firstPath.begin(), firstPath.end());
    for (int id : firstPath) {
      if (secondMark_[static_cast<size_t>(t_.local_[id])] == secondStamp_) {
        t_.flags_[id] |= Dropped;
        SetAvailable(id, false);
        if (t_.trace_) t_.trace_(t_.list_[id], KivRejectedColour);
      }
    }
  }

  // The nearest available end within 0.1 of p; `fitsEnd` sets which end should meet p.
  int NearestEnd(int slot, const Point2D& p, bool& meetsByFirst) {
    double best = 0.1;
    int found = -1;
    for (int id : CurvesNear(slot, p, best)) {
      if (!Available(id)) continue;
      double d1 = Manhattan(FirstOf(id), p);
      double d2 = Manhattan(LastOf(id), p);
      double d = std::min(d1, d2);
      if (d < best) {
        best = d;
        found = id;
        meetsByFirst = d1 <= d2;
      }
    }
    return found;
  }

  Curve* TakeForChain(int id, bool reverse) {
    SetAvailable(id, false);
    t_.flags_[id] &= static_cast<uint8_t>(~InSource);
    Curve* c = t_.list_[id];
    if (reverse) {
      ReversePointOrder(c, true);
    }
    return c;
  }

  // Takes the chain through `first`; the target will hold it from the curves found before
  // its start, the last found first, to those found after its end.
  void ChainFrom(int first) {
    chain_.clear();
    before_.clear();
    chain_.push_back(TakeForChain(first, false));
    Point2D end = LastOf(first);
    int endSlot = 2 * first + 1;
    bool byFirst = true;
    for (int id; (id = NearestEnd(endSlot, end, byFirst)) >= 0;) {
      chain_.push_back(TakeForChain(id, !byFirst));
      end = byFirst ? LastOf(id) : FirstOf(id);
      endSlot = 2 * id + (byFirst ? 1 : 0);
    }
    Point2D start = FirstOf(first);
    int startSlot = 2 * first;
    for (int id; (id = NearestEnd(startSlot, start, byFirst)) >= 0;) {
      before_.push_back(TakeForChain(id, byFirst));
      start = byFirst ? LastOf(id) : FirstOf(id);
      startSlot = 2 * id + (byFirst ? 1 : 0);
    }
    uint32_t from = static_cast<uint32_t>(batch_.runs.size());
    batch_.runs.insert(batch_.runs.end(), before_.rbegin(), before_.rend());
    batch_.runs.insert(batch_.runs.end(), chain_.begin(), chain_.end());
    t_.flags_[first] |= StartsChain;
    batch_.chainAt.push_back({first, static_cast<int32_t>(batch_.chains.size())});
    batch_.chains.push_back({first, from, static_cast<uint32_t>(batch_.runs.size() - from), 0});
  }

  Tracer& t_;
  Batch& batch_;
  int32_t comp_ = 0;
  const int32_t* ids_ = nullptr; // the component's curves, in list order
  size_t count_ = 0;
  std::vector<Point2D> ends_;       // by place in the component: its first and last as they came
  std::vector<CellEnd> cellEnds_;   // the component's, when it is not small
  std::vector<uint32_t> endPlaces_; // by end: its cell's place in cellRuns_, while indexing
  std::vector<CellRun> cellRuns_;   // by a hash of their cells
  int cellShift_ = 0;
  std::vector<int> near_;
  std::vector<uint64_t> marks_; // by place in the component, a bit each: all clear between searches
  int nearSlot_ = -1;           // the end near_ was found from, and with what reach
  double nearReach_ = 0;
  std::vector<PathNode> path_;
  std::vector<int> pathIndex_; // by place in the component: its node in the path, -1 for none
  IdSet starts_;               // by place in the component: available curves that may start a path
  bool tracing2_ = false;
  std::vector<int> visited2_;
  std::vector<int> firstPath_;       // the first try's curves, when a second is made
  std::vector<uint32_t> secondMark_; // by place in the component: the second try that took it
  uint32_t secondStamp_ = 0;
  std::vector<Point2D> loopPoints_, loopDirs_;
  std::vector<Curve*> chain_, before_;
};

void Tracer::TraceBatch(size_t b) {
  Batch& batch = batches_[b];
  Walker walker(*this, batch);
  for (size_t k = batch.compBegin; k < batch.compEnd; ++k)
    walker.Trace(k);
  // A curve starts at most one run of shape events and one chain.
  std::sort(batch.shapesAt.begin(), batch.shapesAt.end());
  std::sort(batch.chainAt.begin(), batch.chainAt.end());
  // The walks are done with the places of the batch's curves.
  for (const EventAt& e : batch.shapesAt)
    local_[e.start] = static_cast<int32_t>(b);
  for (const EventAt& e : batch.chainAt)
    local_[e.start] = static_cast<int32_t>(b);
}

} // namespace

namespace {

void TraceClosed(Curve*& curves, bool cutOnly, ClosedShape*& shapes, double tolerance,
                 Curve*& target, int32_t& counter, Curve** dropped, KivOrders* orders,
                 bool byScan) {
  Tracer tracer(curves, cutOnly, tolerance, shapes, target, counter, dropped, orders, byScan);
  tracer.Run();
#ifndef NDEBUG
  if (!orders) return;
  auto same = [](const Curve* head, const std::vector<Curve*>& array) {
    size_t k = 0;
    for (const Curve* c = head; c; c = c->next, ++k)
      if (k >= array.size() || array[k] != c) return false;
    return k == array.size();
  };
  assert(same(target, orders->target) && "kivClosed: the target array is not the list");
  assert(same(dropped ? *dropped : nullptr, orders->dropped) &&
         "kivClosed: the dropped array is not the list");
#endif
}

} // namespace

namespace {

// Whether the list holds enough curves for its tracing to be shared out; walks no further.
bool ShareOut(const Curve* curves) {
  size_t n = 0;
  for (const Curve* c = curves; c && n < parallel::MinSharedCurves; c = c->next)
    ++n;
  return n >= parallel::MinSharedCurves;
}

} // namespace

void kivClosed(Curve*& curves, bool cutOnly, ClosedShape*& shapes, double tolerance, Curve*& target,
               int32_t& counter, Curve** dropped) {
  parallel::Team workers(ShareOut(curves)); // joined when the tracing returns
  TraceClosed(curves, cutOnly, shapes, tolerance, target, counter, dropped, nullptr, false);
}

void kivClosed(Curve*& curves, bool cutOnly, ClosedShape*& shapes, double tolerance, Curve*& target,
               int32_t& counter, Curve** dropped, KivOrders* orders) {
  bool share = orders && !orders->source.empty()
                   ? orders->source.size() >= parallel::MinSharedCurves
                   : ShareOut(curves);
  parallel::Team workers(share); // joined when the tracing returns
  TraceClosed(curves, cutOnly, shapes, tolerance, target, counter, dropped, orders, false);
}

void kivClosedByScan(Curve*& curves, bool cutOnly, ClosedShape*& shapes, double tolerance,
                     Curve*& target, int32_t& counter, Curve** dropped) {
  TraceClosed(curves, cutOnly, shapes, tolerance, target, counter, dropped, nullptr, true);
}
