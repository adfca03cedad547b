#include "machine/boards/StepCode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "core/PrefData.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h" // ScreenOnlyFlag

namespace {

bool IsCanBoard(PicBoard b) {
  return b == PicBoard::PlexoCan || b == PicBoard::PlexoCanOld;
}

// The blade axis is driven only on the boards that carry a blade motor.
bool DrivesBlade(const PicPathState& st) {
  return st.settings.knifeActive && !IsCanBoard(st.settings.board);
}

// One motion code: on the PlexoCan board a SID-30 frame of its own, elsewhere its bytes.
void QueueMotion(const PicPathState& st, std::initializer_list<uint8_t> bytes) {
  if (IsCanBoard(st.settings.board)) {
    writebyte(static_cast<uint8_t>(bytes.size() + 1), 1);
    writebyte(30, 0);
  }
  for (uint8_t b : bytes)
    writebyte(b, 0);
}

void QueueCommand(const PicPathState& st, uint8_t code) {
  if (IsCanBoard(st.settings.board)) {
    writebyte(3, 1);
    writebyte(30, 0);
  }
  QueueCode(code);
}

// round(sum / n) for the positive sums of intervals.
int32_t RoundedMean(int64_t sum, int n) {
  return static_cast<int32_t>((2 * sum + n) / (2 * n));
}

// The next interval of one axis: a step, or a wait of the axis without a step.
struct AxisTime {
  int32_t t = 0;
  bool step = false;
  bool fromCarry = false; // the step carry A
  bool mark = false;      // the axis reverses with this wait
  bool end = false;
};

// The cursor of one axis over the segments' time lists.
struct AxisState {
  size_t seg = 0, node = 0;
  bool carryPending = false;
  int32_t A = 0; // step carry
  int32_t B = 0; // lead time
  uint8_t dir = 0;
  bool finished = false;
  int32_t L = 0;        // last interval sent
  int32_t rounding = 0; // what the averaging lost
  int64_t clock = 0;
  // The nodes of segment `seg` (none past the last), and whether the axis is its minor one.
  const StepNode* nodes = nullptr;
  size_t count = 0;
  bool minor = false;
};

// Why a scan of one segment's nodes stopped: the axis' next step, a gap too long for one
// code, or the end of the segment.
enum class ScanStop { Step, Gap, End };

// From node `k` on: the times of the nodes where the axis does not step are summed into
// `sum`; at its next step `sum` takes that step's time, and `lead` the rest of the major
// axis' step when the axis is the minor one. `k` is left after the last node taken.
template <int Axis, bool XMajor>
ScanStop ScanNodes(const StepNode* nodes, size_t count, size_t& k, int64_t& sum, int32_t& lead) {
  constexpr bool ownIsMajor = (Axis == 0) == XMajor;
  for (size_t i = k; i < count; ++i) {
    const StepNode& n = nodes[i];
    const int32_t major = XMajor ? n.x : n.y;
    const int32_t own = Axis == 0 ? n.x : n.y;
    if (own >= 0) {
      sum += own;
      if (!ownIsMajor) lead = major - own;
      k = i + 1;
      return ScanStop::Step;
    }
    sum += major;
    if (sum > motion::LongestStepGap) {
      k = i + 1;
      return ScanStop::Gap;
    }
  }
  k = count;
  return ScanStop::End;
}

class MotionEncoder {
public:
  MotionEncoder(PicPathState& st, const std::vector<MotionSegment>& path,
                const std::pmr::vector<StepTimeList>& times,
                const std::pmr::vector<BladeTiming>& blade)
      : st_(st), path_(path), times_(times), blade_(blade) {
    axis_[0].dir = path.front().xDir;
    axis_[1].dir = path.front().yDir;
    unit_ = BladeTickUnit(st.settings.board);
    maxZ_ = BladeMaxCount(st.settings.board);
    cutter_ = st.settings.board == PicBoard::Cutter;
    if (!blade_.empty()) zCur_ = blade_[0];
    AtSegment(0);
    AtSegment(1);
    FindLastSteps();
  }

  void Run() {
    const bool bladeOn = DrivesBlade(st_);
    auto& X = axis_[0];
    auto& Y = axis_[1];
    while (!X.finished && !Y.finished) {
      if (bladeOn && zClock_ < X.clock && zClock_ < Y.clock && !zDone_)
        EmitBlade();
      else if (Y.clock < X.clock)
        EmitAxisCode(1);
      else
        EmitAxisCode(0);
      X.clock -= zClock_;
      Y.clock -= zClock_;
      zClock_ = 0;
    }
    int rest = X.finished ? 1 : 0;
    while (!axis_[rest].finished) {
      if (bladeOn && zClock_ < axis_[rest].clock && !zDone_)
        EmitBlade();
      else
        EmitAxisCode(rest);
      axis_[rest].clock -= zClock_;
      zClock_ = 0;
    }
    // Whatever turn the blade still owes is sent before the block ends.
    while (bladeOn && !zDone_)
      EmitBlade();
  }

private:
  // kivGetNextAxisTime: the time to the next step of the axis from the time lists.
  AxisTime Next(int a) {
    // Most calls find the axis' step at the cursor, with nothing owed before it: that case is
    // answered here, everything else by the full walk below.
    AxisState& s = axis_[a];
    if (!s.carryPending && s.node < s.count) {
      const StepNode& n = s.nodes[s.node];
      const int32_t own = a == 0 ? n.x : n.y;
      const int64_t sum = int64_t(s.B) + own;
      if (own >= 0 && sum <= motion::LongestStepGap) {
        s.B = s.minor ? (a == 0 ? n.y : n.x) - own : 0;
        ++s.node;
        AxisTime r;
        r.t = static_cast<int32_t>(sum);
        r.step = true;
        return r;
      }
    }
    return Walk(a);
  }

  void AtSegment(int a) {
    AxisState& s = axis_[a];
    if (s.seg < path_.size()) {
      const auto& nodes = times_[s.seg].nodes;
      s.nodes = nodes.data();
      s.count = nodes.size();
      s.minor = (a == 0) != static_cast<bool>(path_[s.seg].xMajor);
    } else {
      s.nodes = nullptr;
      s.count = 0;
    }
  }

  [[gnu::noinline]] AxisTime Walk(int a) {
    AxisState& s = axis_[a];
    AxisTime r;
    if (s.carryPending) {
      if (s.A <= motion::LongestStepGap) {
        r.t = s.A;
        r.step = true;
        r.fromCarry = true;
        s.carryPending = false;
        s.A = 0;
      } else {
        r.t = motion::WaitChunk;
        s.A -= motion::WaitChunk;
      }
      return r;
    }
    if (s.B > motion::LongestStepGap) {
      r.t = motion::WaitChunk;
      s.B -= motion::WaitChunk;
      return r;
    }
    int64_t sum = s.B;
    s.B = 0;
    int changes = 0;
    bool found = false;
    const size_t segs = path_.size();
    while (s.seg < segs) {
      const auto& nodes = times_[s.seg].nodes;
      if (s.node < nodes.size()) {
        const bool xMajor = path_[s.seg].xMajor;
        // The scan runs once per step of either axis: one loop per axis and major axis, so
        // that nothing but the node's own field is tested per node.
        const StepNode* first = nodes.data();
        const size_t count = nodes.size();
        ScanStop stop;
        if (a == 0)
          stop = xMajor ? ScanNodes<0, true>(first, count, s.node, sum, s.B)
                        : ScanNodes<0, false>(first, count, s.node, sum, s.B);
        else
          stop = xMajor ? ScanNodes<1, true>(first, count, s.node, sum, s.B)
                        : ScanNodes<1, false>(first, count, s.node, sum, s.B);
        if (stop == ScanStop::Step) {
          found = true;
          break;
        }
        if (stop == ScanStop::Gap) break;
      }
      ++s.seg;
      s.node = 0;
      if (s.seg < segs) {
        uint8_t d = a == 0 ? path_[s.seg].xDir : path_[s.seg].yDir;
        if (d != s.dir) {
          ++changes;
          s.dir = d;
        }
      }
    }
    AtSegment(a);
    if (!found && s.seg >= path_.size() && sum == 0) {
      s.finished = true;
      r.end = true;
      return r;
    }
    if (changes % 2 == 1) {
      // The wait in the middle of the gap carries the reversal, so the board turns the axis
      // round between its last step one way and its first step the other.
      int64_t half = sum / 2;
      if (found) {
        s.A = static_cast<int32_t>(half);
        s.carryPending = true;
      } else {
        s.B += static_cast<int32_t>(half);
      }
      r.t = static_cast<int32_t>(sum - half);
      r.mark = true;
      return r;
    }
    if (sum > motion::LongestStepGap) {
      int32_t excess = static_cast<int32_t>(sum - motion::WaitChunk);
      if (found) {
        s.A = excess;
        s.carryPending = true;
      } else {
        s.B += excess;
      }
      r.t = motion::WaitChunk;
      return r;
    }
    r.t = static_cast<int32_t>(sum);
    r.step = found;
    return r;
  }

  // True when no further step of the axis follows in this block (only waits, or nothing).
  // Called right after a step was taken, when no carry is pending: every step node still
  // ahead of the cursor comes out as a step sooner or later, so the cursor being past the
  // axis' last step node tells it without looking ahead.
  bool LastStep(int a) const {
    const AxisState& s = axis_[a];
    return s.seg > lastStepSeg_[a] || (s.seg == lastStepSeg_[a] && s.node >= lastStepEnd_[a]);
  }

  // Where the cursor stands once the axis' last step node is taken: its segment, and the
  // node after it. An axis without steps never asks.
  void FindLastSteps() {
    for (int a = 0; a < 2; ++a)
      for (size_t seg = path_.size(); seg-- > 0;) {
        const auto& nodes = times_[seg].nodes;
        auto own = [a](const StepNode& n) { return a == 0 ? n.x : n.y; };
        auto last = std::find_if(nodes.rbegin(), nodes.rend(),
                                 [&](const StepNode& n) { return own(n) >= 0; });
        if (last != nodes.rend()) {
          lastStepSeg_[a] = seg;
          lastStepEnd_[a] = static_cast<size_t>(nodes.rend() - last);
          break;
        }
      }
  }

  // A further interval for a code of several steps. The axis' last step of the block is kept
  // out of them: alone in its code it carries the rounding of the codes before it exactly,
  // where inside one it would leave a rounding of its own that nothing after it takes up.
  AxisTime NextInCode(int a) {
    AxisTime t = Next(a);
    if (t.step && LastStep(a)) t.step = false;
    return t;
  }

  void Absolute(int a, int n, bool step, bool mark, int64_t sum) {
    AxisState& s = axis_[a];
    int32_t interval = RoundedMean(sum, n);
    interval = std::clamp(interval, 0, 65535);
    uint8_t f = static_cast<uint8_t>((n - 1) + 4 * step + 8 * mark);
    QueueMotion(st_, {static_cast<uint8_t>((a == 0 ? 0x30 : 0x60) + f),
                      static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval & 0xFF)});
    s.clock += int64_t(n) * interval;
    if (step) {
      s.L = interval;
      s.rounding = static_cast<int32_t>(sum - int64_t(n) * interval);
    } else {
      s.L = 0;
      s.rounding = 0;
    }
  }

  void Delta(int a, int n, int64_t sum) {
    AxisState& s = axis_[a];
    int32_t interval = RoundedMean(sum, n);
    int32_t d = interval - s.L;
    uint8_t code = static_cast<uint8_t>((a == 0 ? 0x80 : 0x90) + (n - 2) + (d < 0 ? 8 : 0));
    QueueMotion(st_, {code, static_cast<uint8_t>(std::abs(d))});
    Took(s, n, interval, sum);
  }

  void Short(int a, int n, int64_t sum) {
    AxisState& s = axis_[a];
    int32_t interval = RoundedMean(sum, n);
    int32_t d = interval - s.L;
    uint8_t base;
    if (n == 3)
      base = a == 0 ? (d >= 0 ? 0x10 : 0x20) : (d >= 0 ? 0x40 : 0x50);
    else
      base = a == 0 ? (d >= 0 ? 0xA0 : 0xB0) : (d >= 0 ? 0xC0 : 0xD0);
    QueueMotion(st_, {static_cast<uint8_t>(base + std::abs(d))});
    Took(s, n, interval, sum);
  }

  static void Took(AxisState& s, int n, int32_t interval, int64_t sum) {
    s.L = interval;
    s.clock += int64_t(n) * interval;
    s.rounding = static_cast<int32_t>(sum - int64_t(n) * interval);
  }

  static bool Within(int64_t sum, int n, int32_t L, int32_t limit) {
    return std::abs(RoundedMean(sum, n) - L) <= limit;
  }

  // EmitAxisCode: the code for the next steps of one axis; look-ahead that is not used is
  // undone so that those intervals are fetched again for the next code.
  void EmitAxisCode(int a) {
    AxisState& s = axis_[a];
    const int32_t L = s.L;
    AxisTime t1 = Next(a);
    if (t1.end) return;
    const int64_t carry = s.rounding;
    int64_t sum1 = carry + t1.t;
    if (!t1.step) return Absolute(a, 1, false, t1.mark, sum1);
    if (t1.fromCarry || sum1 > 3000) return Absolute(a, 1, true, false, sum1);

    AxisState after1 = s;
    AxisTime t2 = NextInCode(a);
    if (!t2.step) {
      s = after1;
      return Absolute(a, 1, true, false, sum1);
    }
    int64_t sum2 = sum1 + t2.t;
    if (!Within(sum2, 2, L, 255)) {
      if (sum2 > 3000) return Absolute(a, 2, true, false, sum2);
      AxisState after2 = s;
      AxisTime t3 = NextInCode(a);
      if (!t3.step) {
        s = after2;
        return Absolute(a, 2, true, false, sum2);
      }
      return Absolute(a, 3, true, false, sum2 + t3.t);
    }
    if (sum2 > 2000) return Delta(a, 2, sum2);
    AxisState after2 = s;
    AxisTime t3 = NextInCode(a);
    if (!t3.step) {
      s = after2;
      return Delta(a, 2, sum2);
    }
    int64_t sum3 = sum2 + t3.t;
    if (Within(sum3, 3, L, 15)) {
      AxisState after3 = s;
      int64_t sum11 = sum3;
      bool steps = true;
      for (int i = 0; i < 8 && steps; ++i) {
        AxisTime t = NextInCode(a);
        steps = t.step;
        sum11 += t.t;
      }
      if (steps && Within(sum11, 11, L, 15)) return Short(a, 11, sum11);
      s = after3;
      return Short(a, 3, sum3);
    }
    if (Within(sum3, 3, L, 255)) {
      int n = 3;
      int64_t sum = sum3;
      while (n < 6 && sum <= 2000) {
        AxisState before = s;
        AxisTime t = NextInCode(a);
        if (!t.step || !Within(sum + t.t, n + 1, L, 255)) {
          s = before;
          break;
        }
        sum += t.t;
        ++n;
      }
      return Delta(a, n, sum);
    }
    if (2 * sum3 >= 3 * sum2) return Absolute(a, 3, true, false, sum3);
    s = after2;
    return Delta(a, 2, sum2);
  }

  // getnextz and LoadZ: the next blade code.
  void EmitBlade() {
    const int32_t u = unit_;
    for (;;) {
      if (zSeg_ >= blade_.size()) {
        LoadZ(2, false, 6);
        zClock_ += 14 * u;
        zDone_ = true;
        return;
      }
      BladeTiming& z = zCur_;
      if (z.halfSteps != 0) {
        LoadZ(z.halfSteps / 2, true, z.interval - 1);
        zClock_ += int64_t(std::abs(z.halfSteps)) * z.interval * u;
        z.halfSteps = 0;
        return;
      }
      if (z.idleCount > maxZ_) {
        LoadZ(maxZ_ - 2, false, z.idleInterval - 1);
        zClock_ += int64_t(maxZ_ - 2) * z.idleInterval * u;
        z.idleCount -= maxZ_ - 2;
        return;
      }
      if (z.idleCount > 0) {
        LoadZ(z.idleCount, false, z.idleInterval - 1);
        zClock_ += int64_t(z.idleCount) * z.idleInterval * u;
        z.idleCount = 0;
        return;
      }
      if (++zSeg_ < blade_.size()) zCur_ = blade_[zSeg_];
    }
  }

  void LoadZ(int32_t count, bool steps, int32_t interval) {
    const bool diag = st_.settings.diagnostics;
    const char* suffix = cutter_ ? "3 " : " ";
    const int32_t limit = cutter_ ? 0x3FFF : 63;
    if (diag && interval < 0)
      ThreadMessageDlg(std::string("333 in LoadZ") + suffix + std::to_string(interval));
    if (diag && interval > 255)
      ThreadMessageDlg(std::string("1111 in LoadZ") + suffix + std::to_string(interval));
    int32_t magnitude = std::abs(count);
    if (diag && magnitude > limit)
      ThreadMessageDlg(std::string("2222 in LoadZ") + suffix + std::to_string(magnitude));
    if (!cutter_ && magnitude > maxZ_) ThreadMessageDlg("1 in LoadZ " + std::to_string(magnitude));
    magnitude = std::min(magnitude, limit);
    uint8_t iv = static_cast<uint8_t>(std::clamp(interval, 0, 255));
    if (cutter_) {
      uint16_t word = static_cast<uint16_t>(magnitude);
      if (steps) {
        word |= 0x4000;
        bool negative = count < 0;
        if (negative != (st_.lastBladeTurn < 0)) {
          word |= 0x8000;
          st_.lastBladeTurn = negative ? -1 : 1;
        }
      }
      QueueMotion(st_, {motion::LoadBlade, static_cast<uint8_t>(word >> 8),
                        static_cast<uint8_t>(word & 0xFF), iv});
      return;
    }
    uint8_t b = static_cast<uint8_t>(magnitude);
    if (steps) b |= 0x40;
    bool negative = steps && count < 0;
    if (negative != (st_.lastBladeTurn < 0)) {
      b |= 0x80;
      st_.lastBladeTurn = negative ? -1 : 1;
    }
    QueueMotion(st_, {motion::LoadBlade, b, iv});
  }

  PicPathState& st_;
  const std::vector<MotionSegment>& path_;
  const std::pmr::vector<StepTimeList>& times_;
  const std::pmr::vector<BladeTiming>& blade_;
  std::array<AxisState, 2> axis_;
  std::array<size_t, 2> lastStepSeg_{}, lastStepEnd_{};
  int32_t unit_ = 32, maxZ_ = 62;
  bool cutter_ = false;
  size_t zSeg_ = 0;
  BladeTiming zCur_;
  int64_t zClock_ = 0;
  bool zDone_ = false;
};

} // namespace

int32_t BladeTickUnit(PicBoard board) {
  return board == PicBoard::Cutter ? 6 : 32;
}
int32_t BladeMaxCount(PicBoard board) {
  return board == PicBoard::Cutter ? 15872 : 62;
}

namespace {

// The steps of one segment into `out`: acceleration from table index S to P, the cruise at
// P + 1, deceleration from P back to E; the minor axis steps by the line-drawing rule.
template <bool XMajor>
int64_t ClockSteps(const std::vector<int32_t>& I, const MotionSegment& seg, StepNode* out) {
  const int32_t last = static_cast<int32_t>(I.size()) - 1;
  const int32_t N = seg.majorSteps, M = seg.minorSteps;
  int64_t acc = N;
  int64_t duration = 0;
  auto interval = [&](int32_t index) {
    return I.empty() ? 15000 : I[static_cast<size_t>(std::clamp(index, 0, last))];
  };
  auto step = [&](int32_t t) {
    int32_t minor = -1;
    if (M > 0 && M >= acc) {
      minor = static_cast<int32_t>(int64_t(t) * acc / M);
      acc += N;
    }
    acc -= M;
    if constexpr (XMajor)
      *out++ = StepNode{t, minor};
    else
      *out++ = StepNode{minor, t};
    duration += t;
  };
  for (int32_t i = seg.S; i <= seg.P; ++i)
    step(interval(i));
  const int32_t cruise = interval(seg.P + 1);
  for (int32_t i = 0; i < seg.cruise; ++i)
    step(cruise);
  for (int32_t i = seg.P; i >= seg.E; --i)
    step(interval(i));
  return duration;
}

} // namespace

void Clock(const PicPathState& st, const MotionSegment& seg, StepTimeList& list) {
  auto span = [](int64_t from, int64_t to) {
    return static_cast<size_t>(std::max<int64_t>(0, to - from + 1));
  };
  const size_t count = span(seg.S, seg.P) + span(1, seg.cruise) + span(seg.E, seg.P);
  list.nodes.resize(count);
  list.duration = seg.xMajor ? ClockSteps<true>(st.accel, seg, list.nodes.data())
                             : ClockSteps<false>(st.accel, seg, list.nodes.data());
}

void calcZStepIII(PicPathState& st, const std::vector<MotionSegment>& path,
                  const std::pmr::vector<StepTimeList>& times,
                  std::pmr::vector<BladeTiming>& blade) {
  const int64_t u = BladeTickUnit(st.settings.board);
  const int32_t maxZ = BladeMaxCount(st.settings.board);
  blade.assign(path.size(), BladeTiming{});
  int32_t owedHalfSteps = 0;
  int64_t owedTime = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const bool last = i + 1 == path.size();
    BladeTiming& z = blade[i];
    int64_t D = times[i].duration + owedTime;
    owedTime = 0;
    int32_t H = path[i].bladeSteps + owedHalfSteps;
    owedHalfSteps = 0;
    int64_t w = last ? 20 : 250;
    if (std::abs(H) > 2 * maxZ) {
      int32_t keep = H > 0 ? 2 * maxZ : -2 * maxZ;
      owedHalfSteps = H - keep;
      H = keep;
    }
    int64_t k = 0;
    if (H != 0) {
      k = std::min<int64_t>(D / (std::abs(H) * u), 100);
      if (k == 0) {
        int64_t fit = (D / u) / 2 * 2;
        int32_t cut = static_cast<int32_t>(H > 0 ? fit : -fit);
        owedHalfSteps += H - cut;
        H = cut;
        k = H ? std::min<int64_t>(D / (std::abs(H) * u), 100) : 0;
      }
    }
    int64_t rest = D - std::abs(H) * k * u;
    int64_t c = rest / (w * u);
    if (c > 0 && c < w && !last) {
      c += 1;
      w = rest / (c * u);
    }
    int64_t rest2 = rest - c * w * u;
    if (rest2 < 0 && st.settings.diagnostics) ThreadMessageDlg("1 in calcZStepIII");
    if (last)
      c += 1;
    else
      owedTime = rest2;
    z.halfSteps = H;
    z.interval = static_cast<int32_t>(k);
    z.idleCount = static_cast<int32_t>(c);
    z.idleInterval = static_cast<int32_t>(w);
  }
  // A turn that did not fit into the path is made at its end.
  if (owedHalfSteps != 0 && !blade.empty()) {
    BladeTiming z;
    z.halfSteps = owedHalfSteps;
    z.interval = 1;
    blade.push_back(z);
  }
}

void EmitMotionBlock(PicPathState& st, const std::vector<MotionSegment>& path,
                     const std::pmr::vector<StepTimeList>& times,
                     const std::pmr::vector<BladeTiming>& blade) {
  if (JobStateWord() == 2 || ScreenOnlyFlag || path.empty() || times.empty() ||
      times[0].nodes.empty())
    return;
  QueueCommand(st, path.front().xDir ? 37 : 38);
  QueueCommand(st, path.front().yDir ? 39 : 40);
  MotionEncoder(st, path, times, blade).Run();
  QueueCommand(st, 14);
  ++st.blocksSent;
  NextBuff(false);
}

void sendlines(PicPathState& st, std::vector<MotionSegment>& path) {
  if (path.empty()) return;
  if (JobStateWord() == 2) {
    if (st.firstUnsentCount < 0) st.firstUnsentCount = path.front().resumeCount;
    path.clear();
    return;
  }
  st.lastSentCount = path.back().resumeCount;
  // The trace of the block, retired by the thread once the board reports the block done.
  auto* record = new DrawnSegment;
  record->resumeCount = path.front().resumeCount;
  record->resumePoint = Point2D{path.front().resumeX, path.front().resumeY};
  record->bladePosition = st.blockBladeStart;
  record->toolState = st.knifeDown ? 2 : st.penDown ? 1 : 0;
  TracePoint** tail = &record->points;
  auto addPoint = [&](double x, double y) {
    auto* p = new TracePoint{x, y, nullptr};
    *tail = p;
    tail = &p->next;
  };
  addPoint(st.blockStartX, st.blockStartY);
  for (const auto& seg : path)
    addPoint(seg.endX, seg.endY);
  AppendDrawnSegment(record);

  // The time lists of one block live only while it is encoded.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::vector<StepTimeList> times(&arena);
  times.reserve(path.size());
  for (const auto& seg : path) {
    times.emplace_back(&arena);
    Clock(st, seg, times.back());
  }
  std::pmr::vector<BladeTiming> blade(&arena);
  if (DrivesBlade(st)) calcZStepIII(st, path, times, blade);
  EmitMotionBlock(st, path, times, blade);
  path.clear();
}
