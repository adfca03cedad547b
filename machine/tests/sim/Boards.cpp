#include "machine/tests/sim/Boards.h"

#include <algorithm>

#include "machine/tests/sim/MotionDecoder.h"
#include "platform/testing/WaitUntil.h"

namespace sim {

// The checksum rule of the serial boards: every 16th byte is the sum of the 15 before it
// modulo 128.
struct ChecksumCheck {
  int group = 0;
  int sum = 0;
  int errors = 0;
  void Take(uint8_t b) {
    if (++group == 16) {
      if (b != sum % 128) ++errors;
      group = 0;
      sum = 0;
      return;
    }
    sum += b;
  }
};

namespace {

// A homing answer carries the board's position at the switch: the steps it made on that axis
// since it last homed there, so a machine that lost no steps reports no error. Reported as
// b2 x 65,536 + (b1 - 4) x 256 + b0.
void PutSwitchPosition(std::vector<uint8_t>& answer, int64_t c) {
  const int64_t v = (c >> 8) + 4;
  if (answer.size() < 4 || v < 0 || v > 0xFFFF) return;
  answer[1] = static_cast<uint8_t>(c & 0xFF);
  answer[2] = static_cast<uint8_t>(v & 0xFF);
  answer[3] = static_cast<uint8_t>(v >> 8);
}

// A board's answer to the direct command that ends `bytes`, when the PC waits on one: the
// limit and stop-button queries, the blade's homing and the axes' homing, each homing with
// what the board's counters found at the switch. The answered bytes are run on `counters`;
// `homed` names the axis homed.
std::vector<uint8_t> DirectAnswer(const std::vector<uint8_t>& bytes, bool cutter,
                                  uint8_t stopButtonIdle, char& homed, StepCounters& counters,
                                  bool plexo = false) {
  homed = 0;
  MotionDecoder d(cutter, plexo);
  d.Feed(bytes);
  if (!d.error.empty() || d.commands.empty()) return {};
  const DecodedCommand& last = d.commands.back();
  if (last.at + 2 + last.operands.size() != bytes.size()) return {};
  std::vector<uint8_t> answer;
  switch (last.code) {
  case 25:
  case 26:
    answer = {0};
    break;
  case 28:
    answer = {stopButtonIdle};
    break;
  case 17:
    answer = {0, 0, 0, 0};
    break;
  case 15:
  case 16:
    homed = last.code == 15 ? 'x' : 'y';
    answer = {0, 0, 4, 0, 0};
    break;
  default:
    return {};
  }
  counters.Ran(bytes);
  if (homed) {
    PutSwitchPosition(answer, counters.AtSwitch(homed));
  } else if (last.code == 17) {
    // From 1,000 (cutter) or 256 up, low byte first.
    const int64_t v = (counters.AtSwitch('z') + (cutter ? 1000 : 256)) & 0xFFFF;
    answer[1] = static_cast<uint8_t>(v & 0xFF);
    answer[2] = static_cast<uint8_t>(v >> 8);
  }
  return answer;
}

// The motion blocks a board has received whole: those of `data` from `doneTo` on, read by
// `d` (the board's decoder); `doneTo` moves behind the last one's end code.
int CloseBlocks(const std::vector<uint8_t>& data, size_t& doneTo,
                MotionDecoder d = MotionDecoder(false, true)) {
  d.Feed(std::vector<uint8_t>(data.begin() + long(doneTo), data.end()));
  int closed = 0;
  size_t to = doneTo;
  for (const auto& c : d.commands)
    if (c.code == 14) {
      ++closed;
      to = doneTo + c.at + 2;
    }
  doneTo = to;
  return closed;
}

} // namespace

void SerialBoardSim::ExpectBlock(int entries) {
  std::lock_guard<std::mutex> hold(sizesLock_);
  blockSizes_.push_back(entries);
}

void SerialBoardSim::Run() {
  // In parsed mode a board that stopped is connected again, as after a stop the PC does.
  ChecksumCheck check;
  for (;;) {
    // The PC's checksum groups start over with every connection.
    check.group = 0;
    check.sum = 0;
    if (connectScript) {
      if (!Connect(check)) return;
      ++connections;
    }
    if (!parseBlocks) {
      RunSized(check);
      return;
    }
    const bool stopped = RunParsed(check);
    if (TakeSessionClosed()) continue;
    if (!stopped || !connectScript) return;
  }
}

bool SerialBoardSim::Connect(ChecksumCheck& check) {
  uint8_t b = 0;
  auto expect = [&](uint8_t want) {
    if (!Read(b)) return false;
    if (b != want) Error();
    return true;
  };
  {
    // The probe: everything until the 10 is discarded by the PC anyway.
    if (!probeTaken_) {
      do {
        if (!Read(b, 5000)) return false;
      } while (b != 10);
    }
    probeTaken_ = false;
    Write(11);
    if (!expect(12)) return false;
    Write(1);
    if (!expect(45)) return false;
    Write(13);
    if (!expect(46)) return false;
    if (answerTo46) Write(answerTo46);
    if (!Read(b)) return false; // 47, or the PC gave up
    if (b != 47) return false;
    if (!expect(48)) return false;
    if (!Read(b)) return false;
    Write(static_cast<uint8_t>(major));
    if (!Read(b)) return false;
    Write(static_cast<uint8_t>(minor));
    if (!expect(0)) return false;
    Write(0);
    if (!Read(b)) return false;
    if (b == 2) {
      Write(23);
      return false;
    }
    Write(b == 0 ? 15 : 14);
    Write(99);
    // The configuration, then the part-II question of flash2.
    std::vector<uint8_t> config;
    if (!ReadN(config, 3)) return false;
    stream.insert(stream.end(), config.begin(), config.end());
    std::vector<uint8_t> ask;
    if (!ReadN(ask, 2)) return false;
    check.Take(ask[0]);
    check.Take(ask[1]);
    Write(1);
    if (!Read(b)) return false;
    check.Take(b);
  }
  return true;
}

void SerialBoardSim::RunSized(ChecksumCheck& check) {
  while (!Stopping()) {
    std::vector<uint8_t> block;
    uint8_t first = 0;
    if (!Read(first, 100)) continue;
    int size = 0;
    {
      // The block has begun, so the test has told its size by now if it knows it.
      std::lock_guard<std::mutex> hold(sizesLock_);
      if (!blockSizes_.empty()) {
        size = blockSizes_.front();
        blockSizes_.pop_front();
      }
    }
    // Without known sizes a block is what comes before the line falls quiet.
    if (size ? !ReadN(block, size - 1, 10000) : !ReadUntilQuiet(block, 8)) return;
    block.insert(block.begin(), first);
    for (uint8_t x : block)
      check.Take(x);
    checksumErrors = check.errors;
    stream.insert(stream.end(), block.begin(), block.end());
    uint8_t status = blocks < static_cast<int>(statuses.size()) ? statuses[blocks] : 7;
    ++blocks;
    const size_t n = block.size();
    if (!bladeHomeReply.empty() && n >= 3 && block[n - 3] == 0 && block[n - 2] == 17)
      Write(bladeHomeReply);
    else if (statusReplies)
      Write(status);
  }
}

bool SerialBoardSim::RunParsed(ChecksumCheck& check) {
  std::vector<uint8_t> block; // this block's bytes without checksums
  size_t raw = 0;             // and with them
  uint8_t b = 0;
  bool fresh = false; // bytes came since the board last looked for a direct command
  while (!Stopping()) {
    // A PC that waits on a direct command falls quiet: a short look, during which the board is
    // busy (a virtual clock waits for it), and then the board waits idle.
    if (!Read(b, fresh ? 10 : 100, !fresh)) {
      if (CablePulled()) return false;
      // The PC's goodbye, then a quiet line: the board waits for the next connection.
      if (fresh && connectScript && block.size() >= 2 && block[block.size() - 2] == 0 &&
          block.back() == 50) {
        NoteSessionClosed();
        return false;
      }
      if (fresh) {
        fresh = false;
        char homed = 0;
        std::vector<uint8_t> answer = DirectAnswer(block, false, stopButtonIdle, homed, counters);
        if (!answer.empty()) {
          if (homed) done.push_back({homed, block});
          block.clear();
          raw = 0;
          Write(answer);
        }
      }
      continue;
    }
    fresh = true;
    // The PC's goodbye and its probe at once where a block would begin: a PC that gave up on
    // the board mid-job (on noise it took for the board's answer) connects again.
    const size_t n = stream.size();
    if (connectScript && block.size() <= 2 && n >= 2 && stream[n - 2] == 0 && stream[n - 1] == 50 &&
        b == 10) {
      probeTaken_ = true;
      NoteSessionClosed();
      return false;
    }
    const bool isChecksum = check.group == 15;
    check.Take(b);
    checksumErrors = check.errors;
    stream.push_back(b);
    ++raw;
    if (isChecksum) continue;
    block.push_back(b);
    payload.push_back(b);
    // A block can only end with a command: 0 and its code, here without operands.
    if ((b != 14 && b != 11 && b != 30) || block.size() < 2 || block[block.size() - 2] != 0)
      continue;
    MotionDecoder d;
    d.Feed(block);
    if (!d.error.empty() || d.commands.empty()) continue;
    const DecodedCommand& last = d.commands.back();
    if (last.at + 2 + last.operands.size() != block.size()) continue;
    bool motion = false;
    for (const auto& c : d.commands)
      motion |= c.code == 14;
    // A motion block ends with its end code, padded with fillers to 300 bytes; the job's last
    // block ends with the end code 30 after 200 fillers.
    const bool end =
        last.code == 30 || (raw >= 300 && (last.code == 14 || (last.code == 11 && motion)));
    if (!end) continue;
    if (blocks == strayAt) {
      strayAt = -1;
      ++blocks;
      Write(strayReply);
      return true;
    }
    uint8_t status = blocks < static_cast<int>(statuses.size()) ? statuses[blocks] : 7;
    if (blocks == operatorStopBlock || (operatorStopAtEnd && last.code == 30)) {
      operatorStopBlock = -1;
      operatorStopAtEnd = false;
      awaitingStop = true;
      // Busy meanwhile: the PC waits on this block's status.
      for (int waited = 0; rts && waited < 10000 && !Stopping(); waited += 20) {
        uint8_t ignored = 0;
        Read(ignored, 20, false);
      }
      awaitingStop = false;
      if (rts) {
        Error(); // the stop never reached the board
      } else {
        if (!motion) {
          Write(status);
          done.push_back({0, block});
          counters.Ran(block);
        }
        Write(static_cast<uint8_t>(126 + stopReport.size()));
        Write(stopReport);
        ++blocks;
        return true;
      }
    }
    ++blocks;
    Write(status);
    fresh = false;
    if (status >= 129) {
      // Stopped in this block: what it did of it is not counted, and its report follows.
      Write(stopReport);
      return true;
    }
    done.push_back({0, block});
    counters.Ran(block);
    block.clear();
    raw = 0;
  }
  return false;
}

void PlexoSim::Run() {
  bool connected = false;
  for (;;) {
    uint8_t b = 0;
    // Start: 0, 'C' answered by 0.
    if (connectFirst) {
      plexo = true;
      // After a job's end the connection goes on (the moves and homings between frames, the
      // next frame); a board that stopped is connected again.
      if (!connected && !Connect()) return;
      if (!SkipToJobStart(true, !connected)) {
        if (!TakeSessionClosed()) return;
        connected = false;
        continue;
      }
      connected = true;
    } else {
      for (int i = 0; i < 2; ++i) {
        if (!Read(b, i == 0 ? 10000 : 2000)) return;
        Write(b);
      }
    }
    const bool stopped = RunJob();
    if (!connectFirst) return;
    if (stopped) connected = false;
  }
}

bool PlexoSim::RunJob() {
  uint8_t b = 0;
  auto echoed = [&](uint8_t& x, int ms) {
    if (!Read(x, ms)) return false;
    Write(x);
    return true;
  };
  Write(0);
  int toggle = 1, finished = 0, frameNo = 0;
  bool stopPending = false, stopNext = false, operatorStopNext = false;
  auto group = [&](int payload) {
    for (int pos = 0; pos < 4; ++pos)
      Write(static_cast<uint8_t>(pos << 6 | payload));
  };
  // The job's data, how far it holds whole motion blocks (those the board has done) and how
  // many those are.
  std::vector<uint8_t> data;
  size_t doneTo = 0;
  int closed = 0;
  // The job without the fillers of its end and the repeated bytes that complete its last
  // frame: up to the first end-of-data filler.
  auto jobData = [&] {
    MotionDecoder d(false, true);
    d.Feed(data);
    for (const auto& c : d.commands)
      if (c.code == 30) return std::vector<uint8_t>(data.begin(), data.begin() + long(c.at));
    return data;
  };
  const int jobFrames = static_cast<int>(frames.size());
  while (!Stopping()) {
    std::vector<uint8_t> frame;
    bool ok = true;
    for (int i = 0; i < 130 && ok; ++i) {
      ok = echoed(b, i == 0 ? 10000 : 2000);
      frame.push_back(b);
    }
    if (!ok) return false;
    int sum = 0;
    for (int i = 0; i < 128; ++i)
      sum += frame[i];
    bool good = (sum & 0xFFFF) == (frame[128] | frame[129] << 8);
    if (frameNo == faults.resendAt || !good) {
      if (!good) ++badSums;
      ++resendsRequested;
      group(2 << 4 | (toggle ^ 1) << 4 | (finished & 15));
      ++frameNo;
      continue;
    }
    ++frameNo;
    if (operatorStopNext && !(frame[127] & 1)) {
      Error(); // the operator's stop did not reach the board
      operatorStopNext = false;
    }
    if (stopNext || operatorStopNext) {
      // Stopped: this frame is answered by the stop reply, not taken.
      const int word = operatorStopNext ? operatorStopWord : midJobStopWord;
      group(1 << 4 | (finished & 15));
      Write({static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8),
             static_cast<uint8_t>(finished & 0xFF), 0x10, 0x00, resendByte});
      if (!countBlocks) CloseBlocks(data, doneTo);
      done.push_back({0, std::vector<uint8_t>(data.begin(), data.begin() + long(doneTo))});
      counters.Ran(done.back().bytes);
      // The stop comes once; the resumed job runs to its end.
      stopAfterFrames = -1;
      ++stops;
      return true;
    }
    frames.emplace_back(frame.begin(), frame.begin() + 128);
    ++framesTaken;
    data.insert(data.end(), frame.begin(), frame.begin() + 127);
    if (countBlocks) {
      closed += CloseBlocks(data, doneTo);
      finished = closed;
    } else {
      finished += finishedSegmentsPerFrame;
    }
    uint8_t flag = frame[127];
    if (operatorStopAfterFrames >= 0 &&
        static_cast<int>(frames.size()) - jobFrames >= operatorStopAfterFrames) {
      // Busy meanwhile: the PC waits for this frame's answer and sends nothing.
      operatorStopAfterFrames = -1;
      awaitingStop = true;
      uitest::WaitUntil([&] { return (stopPressed && stopPressed()) || Stopping(); }, 1000);
      awaitingStop = false;
      operatorStopNext = true;
    }
    if (frames.size() == 1 && !beforeFirstReply.empty()) Write(beforeFirstReply);
    if (!stopPending) group(2 << 4 | toggle << 4 | (finished & 15));
    toggle ^= 1;
    // After the last frame the board reports its stop at once; after a stop request it
    // answers the next frame with the stop, and so it does when it stops on its own.
    if ((flag & 2) || stopPending) {
      group(1 << 4 | (finished & 15));
      Write({static_cast<uint8_t>(stopWord & 0xFF), static_cast<uint8_t>(stopWord >> 8),
             static_cast<uint8_t>(finished & 0xFF), 0x10, 0x00, resendByte});
      done.push_back({0, jobData()});
      counters.Ran(done.back().bytes);
      // A board that ends on a stop of its own waits to be connected again.
      return stopWord != 128;
    }
    if (flag & 1) stopPending = true;
    stopNext =
        stopAfterFrames >= 0 && static_cast<int>(frames.size()) - jobFrames >= stopAfterFrames;
  }
  return false;
}

void CutterSim::Run() {
  bool connected = false;
  for (;;) {
    uint8_t b = 0;
    if (connectFirst) {
      plexo = false;
      // After a job's end the connection goes on (the homing at the end of a job, its moves);
      // a board that stopped is connected again.
      if (!connected && !Connect()) return;
      if (!SkipToJobStart(echo, !connected)) {
        if (!TakeSessionClosed()) return;
        connected = false;
        continue;
      }
      connected = true;
    } else {
      auto in = [&](int ms) {
        if (!Read(b, ms)) return false;
        if (echo) Write(b);
        return true;
      };
      if (!in(10000) || !in(2000)) return;
    }
    const bool stopped = RunJob();
    if (!connectFirst) return;
    if (stopped) connected = false;
  }
}

bool CutterSim::RunJob() {
  uint8_t b = 0;
  Write(0);
  int frameNo = 0;
  std::vector<uint8_t> tail;
  // The job's data, and how far it holds whole motion blocks (those the board has done).
  std::vector<uint8_t> data;
  size_t doneTo = 0;
  int closed = 0, reported = 0;
  const int jobFrames = static_cast<int>(frames.size());
  while (!Stopping()) {
    std::vector<uint8_t> frame;
    bool ok = true;
    for (int i = 0; i < 129 && ok; ++i) {
      ok = Read(b, i == 0 ? 10000 : 2000);
      frame.push_back(b);
      // A resend is asked for by the echo of the frame's first byte.
      if (ok && echo) Write(i == 0 && frameNo == faults.resendAt ? uint8_t('x') : b);
      if (ok && echo && i == 0 && frameNo == faults.resendAt) break;
    }
    if (!ok) return false;
    if (echo && frameNo == faults.resendAt) {
      // The PC stops at the 'x' and sends the frame again.
      ++frameNo;
      continue;
    }
    int sum = 0;
    for (int i = 0; i < 127; ++i)
      sum += frame[i];
    int word = frame[127] | frame[128] << 8;
    if ((word & 0x7FFF) != sum % 32768) {
      ++badSums;
      Write('x');
      ++frameNo;
      continue;
    }
    if (!echo && frameNo == faults.resendAt) {
      Write('x');
      ++frameNo;
      continue;
    }
    ++frameNo;
    frames.emplace_back(frame.begin(), frame.begin() + 127);
    sums.push_back(word);
    int finished = 1; // one segment a frame, unless the board counts its blocks
    data.insert(data.end(), frame.begin(), frame.begin() + 127);
    if (countBlocks) {
      closed += CloseBlocks(data, doneTo, MotionDecoder(true));
      finished = std::min(7, closed - reported);
      reported += finished;
    }
    if (operatorStopFrame >= 0 &&
        static_cast<int>(frames.size()) - jobFrames == operatorStopFrame) {
      operatorStopFrame = -1;
      heldForStop = true;
      awaitingStop = true;
      // Busy meanwhile: the PC waits on this frame's answer.
      uitest::WaitUntil([&] { return (stopPressed && stopPressed()) || Stopping(); }, 1000);
      awaitingStop = false;
      if (!(stopPressed && stopPressed())) Error(); // the operator never stopped
    }
    Write(static_cast<uint8_t>(0x80 | finished << 3 | finished)); // accepted, segments finished
    bool end = false, stopped = false;
    if (heldForStop && (word & 0x8000)) {
      // The stop the operator asked for, after which the board is connected again.
      stopped = true;
      heldForStop = false;
    } else if (stopAfterFrames >= 0) {
      end = stopped = static_cast<int>(frames.size()) - jobFrames >= stopAfterFrames;
    } else {
      // The end of the final fillers: the last serial filler and the end-of-data code, which
      // may straddle two frames.
      std::vector<uint8_t> seen(tail.begin(), tail.end());
      seen.insert(seen.end(), frame.begin(), frame.begin() + 127);
      const uint8_t mark[] = {0, 11, 0, 30};
      end = std::search(seen.begin(), seen.end(), mark, mark + 4) != seen.end();
      tail.assign(frame.begin() + 124, frame.begin() + 127);
    }
    if (end || (word & 0x8000)) {
      const int rest = countBlocks ? std::min(255, closed - reported) : 0;
      Write({'G', static_cast<uint8_t>(stopWord & 0xFF), static_cast<uint8_t>(stopWord >> 8),
             static_cast<uint8_t>(rest), 0x20, 0x00, 0x34, 0x12});
      // What the board did: every whole motion block (at the job's end the last frame is
      // completed with repeated bytes, which it does not run).
      if (!countBlocks) CloseBlocks(data, doneTo, MotionDecoder(true));
      done.push_back({0, std::vector<uint8_t>(data.begin(), data.begin() + long(doneTo))});
      counters.Ran(done.back().bytes);
      if (!stopped) return false;
      // The stop comes once; the resumed job runs to its normal end.
      stopAfterFrames = -1;
      stopWord = 128;
      ++stops;
      return true;
    }
  }
  return false;
}

void AdapterSim::Run() {
  if (jobOnly) {
    RunJob();
    return;
  }
  // Nothing of the board is touched once its run has ended: the test may be taking it down.
  if (!plexoCanBoard) {
    Connect();
    return;
  }
  // A PlexoCan board stopped mid-job is connected again.
  while (Connect() && RunPlexoCan()) {
  }
}

bool AdapterSim::Connect() {
  uint8_t b = 0;
  // 'U', 'U', LF answered by 'c'.
  int seen = 0;
  while (seen < 3) {
    if (!Read(b, 10000)) return false;
    seen = (b == 'U' && seen < 2) ? seen + 1 : (b == 10 && seen == 2) ? 3 : 0;
  }
  Write('c');
  Write({0x01, 0x02}); // two status bytes
  std::vector<uint8_t> test;
  if (!ReadN(test, 30)) return false;
  for (int i = 0; i < 30; ++i)
    if (test[i] != 11 + i) Error();
  Write({type, major, minor, third});
  if (!Read(b)) return false;
  if (b == 2) return false;
  if (b == 1) {
    Write(0);
    std::vector<uint8_t> groups;
    if (!ReadN(groups, 2)) return false;
    int n = (groups[0] << 8 | groups[1]) * 16;
    for (int line = 1; line <= n; ++line) {
      std::vector<uint8_t> bytes;
      if (!ReadN(bytes, 12)) return false;
      lines.push_back(bytes);
      if (line % 16 == 0) Write({0x55, 0xAA});
    }
    CheckProgram(image, lines);
    for (int line = 1; line <= n; ++line)
      for (int i = 0; i < 12; ++i) {
        uint8_t v = lines[line - 1][i];
        if (line == plantMismatchAtLine && i == 0) v ^= 0xFF;
        Write(v);
      }
    std::vector<uint8_t> closing;
    if (!ReadN(closing, 28)) return false;
    if (closing[0] == 1 && closing[1] == 1) return false; // the update failed
    updated = true;
    Write(1);
    if (!Read(b)) return false;
    modeBytes.push_back(b);
  } else {
    if (!Read(b)) return false;
    modeBytes.push_back(b);
  }
  if (plexoCanBoard) return true;
  RunJob();
  return false;
}

bool AdapterSim::RunPlexoCan() {
  std::vector<uint8_t> got;
  auto reply = [&](uint8_t v) { Write({2, 30, v}); };
  auto word = [&](uint16_t w) {
    Write({3, 30, static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)});
  };
  if (!ReadN(got, 3) || got != std::vector<uint8_t>{2, 30, 10}) {
    Error();
    return false;
  }
  ++connections;
  reply(boardKind);
  if (digitiser && boardKind == 99) {
    reply(0);
    reply(1);
    for (int v : {1, 2, 3, 4, 5, 6, int('2')})
      reply(static_cast<uint8_t>(v));
    for (uint16_t w : boardVersion)
      word(w);
    if (!ReadN(got, 3)) return false;
    commands.push_back(got[2]);
    if (got[2] == 1) {
      reply(0);
      if (!RunCanUpdate(50, false)) return false;
    }
    // The settings frame 3, 3, 11, 12.
    if (!ReadN(got, 4) || got != std::vector<uint8_t>{3, 3, 11, 12}) {
      Error();
      return false;
    }
    for (uint16_t w : digitiserWords)
      word(w);
    RunDigitiser();
    return false;
  }
  if (boardKind != 98) return false;
  reply(generation);
  reply(0);
  if (!ReadN(got, 3)) return false;
  if (got[2] == 4)
    for (int i = 0; i < 4; ++i)
      word(0);
  for (uint16_t w : signature)
    word(w);
  reply(50);
  for (uint16_t w : boardVersion)
    word(w);
  for (int i = 0; i < 12; ++i)
    word(calibration[i]);
  for (int i = 12; i < 15; ++i)
    word(calibration[i]);
  word(0); // the option word
  for (uint16_t w : dataWords)
    word(w);
  // Command frames and word frames until the session ends (16); 18 asks what is held.
  bool updateRun = false;
  std::vector<uint8_t> homing; // the first frame of an axis' homing, while its second comes
  for (;;) {
    uint8_t n = 0;
    if (!Read(n, 5000)) return false;
    if (n == 16) return false;
    if (n == 18) {
      Write({3, 255, 0, 0});
      continue;
    }
    if (!ReadN(got, n)) return false;
    // A job on the connected board opens with 3, 3, 0, 'C'.
    if (n == 3 && got == std::vector<uint8_t>{3, 0, 67}) {
      Write({2, 3, 67});
      // After a job's end the connection goes on; a board that stopped is connected again.
      if (RunJobFrames()) return true;
      if (Stopping()) return false;
      continue;
    }
    if (answerHoming && AnswerHoming(got, homing)) continue;
    if (n == 2) {
      commands.push_back(got[1]);
      if (got[1] == 1 && !updateRun) {
        updateRun = true;
        reply(0);
        if (!RunCanUpdate(49, true)) return false;
        continue;
      }
      if (got[1] == 21) {
        // The write: 42 word frames, answered by 2.
        for (int i = 0; i < 42; ++i) {
          std::vector<uint8_t> f;
          if (!ReadN(f, 4)) return false;
          written.push_back(static_cast<uint16_t>(f[2] | f[3] << 8));
        }
        reply(2);
      }
    }
  }
}

// The limit queries are answered clear, and an axis' homing (its two frames: the direction and
// the code, then the travel, speed and mode) with what the board's counters found at the
// switch: the reply, the four position bytes and, from the third generation, four more frames.
bool AdapterSim::AnswerHoming(const std::vector<uint8_t>& got, std::vector<uint8_t>& homing) {
  auto reply = [&](uint8_t v) { Write({2, 30, v}); };
  if (got.size() == 3 && got[0] == 30 && got[1] == 0 && (got[2] == 25 || got[2] == 26)) {
    reply(0);
    return true;
  }
  if (got.size() == 5 && got[0] == 30 && got[1] == 0 && got[3] == 0 &&
      (got[4] == 15 || got[4] == 16)) {
    homing = got;
    return true;
  }
  if (homing.empty() || got.size() != 5 || got[0] != 30) return false;
  std::vector<uint8_t> bytes(homing.begin() + 1, homing.end());
  bytes.insert(bytes.end(), got.begin() + 1, got.end());
  // The reply and the position at the switch, the steps counted there since the last homing.
  std::vector<uint8_t> answer{0, 0, 4, 0, 0};
  const char axis = homing[4] == 15 ? 'x' : 'y';
  counters.Ran(bytes);
  PutSwitchPosition(answer, counters.AtSwitch(axis));
  done.push_back({axis, bytes});
  homing.clear();
  for (uint8_t v : answer)
    reply(v);
  if (generation >= 3)
    for (int i = 0; i < 4; ++i)
      reply(0);
  return true;
}

void AdapterSim::RunDigitiser() {
  uint8_t n = 0;
  while (Read(n, 5000) && n != 16) {
  }
}

// A PlexoCan job: 3, 3, 0, 67 answered by a frame whose data byte is 67; then the stream
// until the end frame (1, 21), answered by a count frame and the stop frame.
void AdapterSim::RunJob() {
  std::vector<uint8_t> start;
  if (!ReadN(start, 4, 10000)) return;
  Write({2, 3, 67});
  RunJobFrames();
}

bool AdapterSim::RunJobFrames() {
  int got = 0;
  bool paused = false;
  // This job's data, how far it holds whole motion blocks (those the board has done), how
  // many those are and how many of them it has reported.
  std::vector<uint8_t> data;
  size_t doneTo = 0;
  int closed = 0, reported = 0;
  auto countFrame = [&](int count) {
    Write({3, 10, static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)});
  };
  while (!Stopping()) {
    uint8_t n = 0;
    if (!Read(n, 10000)) return false;
    if (n == 17 || n == 16) return false;
    std::vector<uint8_t> frame;
    if (!ReadN(frame, n)) return false;
    canStream.push_back(n);
    canStream.insert(canStream.end(), frame.begin(), frame.end());
    got += 1 + n;
    if (!paused && pauseAfterBytes >= 0 && got >= pauseAfterBytes) {
      Write(127);
      paused = true;
      // The adapter holds the flow for a twentieth of a second.
      uitest::WaitUntil([&] { return Stopping(); }, 5);
      Write(128);
    }
    if (countAfterBytes >= 0 && got >= countAfterBytes) {
      countAfterBytes = -1;
      countFrame(midCount);
    }
    if (noiseAfterBytes >= 0 && got >= noiseAfterBytes) {
      noiseAfterBytes = -1;
      Write(noise);
    }
    if (frame[0] == 30) data.insert(data.end(), frame.begin() + 1, frame.end());
    if (countBlocks && frame[0] == 30) {
      // Only a frame that may end a block's end code can close one.
      if (std::find(frame.begin() + 1, frame.end(), 14) != frame.end())
        closed += CloseBlocks(data, doneTo);
      if (closed > reported) countFrame(closed - reported);
      reported = closed;
      if (operatorStopAfterBlocks >= 0 && closed >= operatorStopAfterBlocks) {
        operatorStopAfterBlocks = -1;
        return AwaitOperatorStop(data, doneTo);
      }
      if (stopAfterBlocks >= 0 && closed >= stopAfterBlocks) {
        // Stopped here: what it did is the whole blocks; the stop comes once.
        Write({7, 11, static_cast<uint8_t>(midJobStopWord & 0xFF),
               static_cast<uint8_t>(midJobStopWord >> 8), 0, 0, 0x10, 0});
        done.push_back({0, std::vector<uint8_t>(data.begin(), data.begin() + long(doneTo))});
        counters.Ran(done.back().bytes);
        stopAfterBlocks = -1;
        ++stops;
        return true;
      }
    }
    if (n == 1 && frame[0] == 21) {
      int count = finalCount;
      done.push_back({0, data});
      counters.Ran(data);
      if (countBlocks) {
        count = closed - reported;
      } else if (count < 0) {
        // The board counts exactly the motion blocks it ran: a count beyond what it was sent
        // is not believed.
        size_t from = 0;
        count = CloseBlocks(CanPayload(canStream), from);
      }
      countFrame(count);
      Write({7, 11, static_cast<uint8_t>(endStopWord & 0xFF),
             static_cast<uint8_t>(endStopWord >> 8), static_cast<uint8_t>(finalOwed & 0xFF),
             static_cast<uint8_t>(finalOwed >> 8), 0x10, 0});
      // A board that ends on a stop of its own waits to be connected again.
      return endStopWord != 128;
    }
  }
  return false;
}

bool AdapterSim::AwaitOperatorStop(const std::vector<uint8_t>& data, size_t doneTo) {
  // The PC goes on sending while the operator is still to press Stop: that is taken (a full
  // line would fail the PC's write) and kept for after. The board stays busy throughout, so
  // the PC's waits do not run out meanwhile.
  std::vector<uint8_t> held;
  awaitingStop = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(stopPressed && stopPressed()) && std::chrono::steady_clock::now() < until &&
         !Stopping()) {
    uint8_t b = 0;
    if (Read(b, 2, false)) held.push_back(b);
  }
  awaitingStop = false;
  size_t at = 0;
  auto next = [&](uint8_t& b) {
    if (at < held.size()) {
      b = held[at++];
      return true;
    }
    return Read(b, 10000, false);
  };
  // Frames that reach the board after the stop are not run; the stop byte comes between two.
  for (;;) {
    uint8_t n = 0;
    const bool got = next(n);
    if (got && n == 17) break;
    if (!got || n == 16 || n >= 10) {
      Error(); // the operator's stop did not reach the board
      return false;
    }
    canStream.push_back(n);
    for (int i = 0; i < n; ++i) {
      uint8_t b = 0;
      if (!next(b)) {
        Error();
        return false;
      }
      canStream.push_back(b);
    }
  }
  Write({7, 11, static_cast<uint8_t>(operatorStopWord & 0xFF),
         static_cast<uint8_t>(operatorStopWord >> 8), 0, 0, 0x10, 0});
  done.push_back({0, std::vector<uint8_t>(data.begin(), data.begin() + long(doneTo))});
  counters.Ran(done.back().bytes);
  ++stops;
  return true;
}

// The update of a board behind the adapter: the group count as two command frames, two data
// frames per line with an acknowledgement every 16 lines, the program sent back word by word,
// then the closing frames (or the four 1s of a failed update).
bool AdapterSim::RunCanUpdate(uint8_t dataId, bool closingWords) {
  std::vector<uint8_t> f;
  auto command = [&](uint8_t& v) {
    if (!ReadN(f, 3, 10000)) return false;
    if (f[0] != 2 || f[1] != 30) Error();
    v = f[2];
    return true;
  };
  uint8_t hi = 0, lo = 0;
  if (!command(hi) || !command(lo)) return false;
  const int n = (hi << 8 | lo) * 16;
  for (int line = 1; line <= n; ++line) {
    std::vector<uint8_t> bytes;
    for (int half = 0; half < 2; ++half) {
      if (!ReadN(f, 8)) return false;
      if (f[0] != 7 || f[1] != dataId) Error();
      bytes.insert(bytes.end(), f.begin() + 2, f.end());
    }
    canLines.push_back(bytes);
    if (line % 16 == 0) Write({3, 49, 0x55, 0xAA});
  }
  CheckProgram(canImage, canLines);
  for (int line = 1; line <= n; ++line)
    for (int w = 0; w < 4; ++w) {
      const std::vector<uint8_t>& l = canLines[line - 1];
      uint8_t up = l[w * 3];
      if (line == plantCanMismatchAtLine && w == 0) up ^= 0xFF;
      Write({4, 51, up, l[w * 3 + 1], l[w * 3 + 2]});
    }
  uint8_t v = 0;
  if (!command(v)) return false;
  if (v == 1) {
    for (int i = 0; i < 3; ++i)
      if (!command(v) || v != 1) Error();
    return false;
  }
  canClosing.push_back(v);
  for (int i = 1; i < 25; ++i) {
    if (!command(v)) return false;
    canClosing.push_back(v);
  }
  for (int i = 0; i < 3; ++i) {
    if (closingWords) {
      if (!ReadN(f, 4)) return false;
      if (f[0] != 3 || f[1] != 30) Error();
      canClosing.push_back(static_cast<uint16_t>(f[2] | f[3] << 8));
    } else {
      if (!command(v)) return false;
      canClosing.push_back(v);
    }
  }
  canUpdated = true;
  Write({2, 30, 1});
  return true;
}

void UsbConnectSim::Run() {
  if (!Connect()) return;
  uint8_t b = 0;
  while (Read(b, 3000)) {
    after.push_back(b);
    if (plexo) Write(b);
    const size_t n = after.size();
    if (!plexo && !bladeHomeReply.empty() && n >= 5 && after[n - 5] == 0 && after[n - 4] == 17)
      Write(bladeHomeReply);
  }
}

bool UsbConnectSim::SkipToJobStart(bool echoAll, bool afterConnect) {
  uint8_t b = 0, previous = 1;
  // The PC sends the connection's closing 0 raw, without reading an echo.
  bool first = afterConnect, fresh = false;
  std::vector<uint8_t> pending; // the direct commands since the last one answered
  if (!plexo && afterConnect) {
    // The cutter's connection ends with its settings, not commands: the mode byte, the two
    // speed bytes and the homing byte, sent raw like the closing 0.
    std::vector<uint8_t> settings;
    if (!ReadN(settings, 4)) return false;
    after.insert(after.end(), settings.begin(), settings.end());
    first = false;
  }
  for (;;) {
    // The cutter board answers the direct command the PC waits on once the line falls quiet:
    // a short look while busy, then the board waits idle.
    const bool look = fresh && (!plexo || answerDirect);
    if (!Read(b, look ? 10 : 10000, !look)) {
      if (!look) return false;
      fresh = false;
      char homed = 0;
      std::vector<uint8_t> answer = DirectAnswer(pending, !plexo, 1, homed, counters, plexo);
      if (!answer.empty()) {
        if (homed) done.push_back({homed, pending});
        pending.clear();
        Write(answer);
      }
      continue;
    }
    fresh = true;
    after.push_back(b);
    if (echoAll && !first) Write(b);
    // A closing 0 in front of the first command would not decode.
    if (!(first && b == 0)) pending.push_back(b);
    first = false;
    if (previous == 0 && b == 67) {
      // What came before the job's opening ran too (a direct turn of the blade moves it).
      pending.resize(pending.size() >= 2 ? pending.size() - 2 : 0);
      counters.Ran(pending);
      return true;
    }
    // The PC's goodbye: the board waits for the next connection.
    if (previous == 0 && b == 50) {
      NoteSessionClosed();
      return false;
    }
    previous = b;
  }
}

bool UsbConnectSim::Connect() {
  uint8_t b = 0;
  std::vector<uint8_t> got;
  auto zeros = [&](int n) { Write(std::vector<uint8_t>(n, 0)); };
  auto word = [&](uint16_t w) {
    Write({static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)});
  };
  for (;;) {
    if (plexo) {
      int seen = 0;
      while (seen < 3) {
        if (!Read(b, 10000)) return false;
        seen = (b == 'U' && seen < 2) ? seen + 1 : (b == 10 && seen == 2) ? 3 : 0;
      }
      Write({1, 2, 3, 4});
    } else {
      // The opening 0, 77 three times. A board that stopped mid-job passes over the rest of
      // the frame the PC had in flight.
      const std::vector<uint8_t> opening{0, 77, 0, 77, 0, 77};
      got.clear();
      while (got.size() < 6 || !std::equal(opening.begin(), opening.end(), got.end() - 6)) {
        if (!Read(b, 10000)) return false;
        got.push_back(b);
      }
    }
    if (!ReadN(got, plexo ? 30 : 31)) return false;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != (plexo ? 11 : 10) + i) Error();
    ++connections;
    uint16_t alt = altWords[std::min<size_t>(connections - 1, altWords.size() - 1)];
    Write({fixed1, fixed2, static_cast<uint8_t>(alt & 0xFF), static_cast<uint8_t>(alt >> 8)});
    if (alt != 0) {
      if (!Read(b)) return false;
      if (b == 30) {
        if (!ReadN(got, 10)) return false;
        ++resets;
        continue;
      }
      if (b != 20) {
        Error();
        return false;
      }
      if (!plexo) {
        word(boardID);
        word(oscillatorCount);
        Write(scaleByte);
        Write(std::vector<uint8_t>(runningTime, runningTime + 4));
        Write({major, minor, third});
        zeros(10);
        if (!ReadN(lineCountWord, 2)) return false;
        word(imageSum);
      } else {
        word(boardID);
        zeros(7);
        if (!ReadN(got, 3)) return false;
        zeros(4);
        word(baudTime);
        Write(scaleByte);
        zeros(4);
        Write({major, minor, third});
        zeros(14);
        if (!ReadN(lineCountWord, 2)) return false;
        word(imageSum);
        if (!ReadN(got, 3)) return false;
      }
    } else {
      word(boardID);
      zeros(7);
      if (!ReadN(got, 3)) return false;
      zeros(4);
      word(plexo ? baudTime : oscillatorCount);
      Write(scaleByte);
      zeros(4);
      Write({major, minor});
      zeros(15);
      if (!ReadN(lineCountWord, 2)) return false;
      zeros(2);
      if (!ReadN(got, 3)) return false;
    }
    if (!Read(b)) return false;
    decision = b;
    if (b == 2) return false;
    if (b == 1 && !RunUpdate()) return false;
    Write('c');
    return true;
  }
}

bool UsbConnectSim::RunUpdate() {
  std::vector<uint8_t> count;
  if (!ReadN(count, 2, 10000)) return false;
  const int group = plexo ? 16 : 8;
  int groups = count[0] << 8 | count[1];
  int n = groups * group;
  for (int line = 1; line <= n; ++line) {
    std::vector<uint8_t> bytes;
    if (!ReadN(bytes, 12)) return false;
    if (echoUpdate) Write(bytes);
    lines.push_back(bytes);
    if (line % group == 0) {
      int toCome = groups - (line / group - 1);
      groupCounts.push_back(toCome);
      Write({static_cast<uint8_t>(toCome >> 8), static_cast<uint8_t>(toCome & 0xFF)});
    }
  }
  CheckProgram(image, lines);
  for (int line = 1; line <= n; ++line) {
    std::vector<uint8_t> back = lines[line - 1];
    if (line == plantMismatchAtLine) back[0] ^= 0xFF;
    Write(back);
  }
  if (!ReadN(closing, 4, 10000)) return false;
  if (closing == std::vector<uint8_t>{1, 1, 1, 1}) return false;
  std::vector<uint8_t> rest;
  if (!ReadN(rest, 25 + 5 + (plexo ? 1 : 0) - 4)) return false;
  closing.insert(closing.end(), rest.begin(), rest.end());
  return true;
}

} // namespace sim
