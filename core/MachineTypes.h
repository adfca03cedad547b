#pragma once
// The machine types: the number the preference record keeps for the output device (the
// index of the Hardware dialog's Machine list, 0 to 24), and the families the system sorts
// them into. Code asks about a family through the predicates below instead of comparing
// numbers, so that the list of types a rule covers is written once.
#include <cstdint>

enum class MachineKind : uint8_t {
  NoPlotter = 0,
  TandrelAnc = 1,
  TandrelHp = 2,
  UlmekAnc = 3,
  UlmekHp = 4,
  UlmekHpCutter = 5,
  StandardHp = 6,
  VerarovPlotter = 7,
  VerarovCutter = 8,
  ZktCutter = 9,
  DxfCutter = 10,
  PlotterMkI = 11,
  PlotterMkII = 12,
  CutterMkI = 13,
  CutterMkII = 14,
  HotKnifeMkI = 15,
  HotKnifeMkII = 16,
  CutterMkIII = 17, // the cutter board on a USB link of its own
  Ntv = 18,         // the nest's own export, no machine
  Plexo = 19,       // the Plexo board on a USB link of its own
  OtherCutter = 20,
  Digitiser = 21,
  PlexoCan = 22, // the PlexoCan board behind the USB-CAN adapter
  Plot2 = 23,    // carriage drives, pen only
  Cut2 = 24,     // carriage drives with the knife head
};

// The machine type of the preference record, and setting it (the stored byte is the number).
MachineKind CurrentMachine();
void SetCurrentMachine(MachineKind kind);
// The type with a stored number; numbers beyond the list are kept as they are (the record's
// check puts them back to 0).
constexpr MachineKind MachineKindOf(int number) {
  return static_cast<MachineKind>(static_cast<uint8_t>(number));
}
constexpr int MachineNumber(MachineKind kind) {
  return static_cast<int>(kind);
}

// The system's own controller boards: 11 to 17, 19, 20, 22.
constexpr bool IsPicMachine(MachineKind k) {
  const int t = MachineNumber(k);
  return (t >= 11 && t <= 17) || k == MachineKind::Plexo || k == MachineKind::OtherCutter ||
         k == MachineKind::PlexoCan;
}
// The carriage drives behind the USB-CAN adapter: 23, 24.
constexpr bool IsCarrMachine(MachineKind k) {
  return k == MachineKind::Plot2 || k == MachineKind::Cut2;
}
// Machines that cut with a knife: 5, 8, 9, 10, 13 to 17, 20, 24.
constexpr bool IsCutter(MachineKind k) {
  switch (k) {
  case MachineKind::UlmekHpCutter:
  case MachineKind::VerarovCutter:
  case MachineKind::ZktCutter:
  case MachineKind::DxfCutter:
  case MachineKind::CutterMkI:
  case MachineKind::CutterMkII:
  case MachineKind::HotKnifeMkI:
  case MachineKind::HotKnifeMkII:
  case MachineKind::CutterMkIII:
  case MachineKind::OtherCutter:
  case MachineKind::Cut2:
    return true;
  default:
    return false;
  }
}
constexpr bool IsHotKnife(MachineKind k) {
  return k == MachineKind::HotKnifeMkI || k == MachineKind::HotKnifeMkII;
}
// The first two plotter boards (11, 12): their x axis runs the other way.
constexpr bool IsEarlyPlotter(MachineKind k) {
  return k == MachineKind::PlotterMkI || k == MachineKind::PlotterMkII;
}
// The boards whose stop-button reply is 1 when pressed (14, 16, 17); 0 means pressed on the
// other own boards.
constexpr bool StopReplyInverted(MachineKind k) {
  return k == MachineKind::CutterMkII || k == MachineKind::HotKnifeMkII ||
         k == MachineKind::CutterMkIII;
}
// The tables whose head runs along a rail on one side (19, 22, 23, 24): they may mirror the
// fabric to the rail side, keep their calibration frame by the rail and home there.
constexpr bool IsRailSideMachine(MachineKind k) {
  return k == MachineKind::Plexo || k == MachineKind::PlexoCan || IsCarrMachine(k);
}
// The machines that take the Plexo boards' acceleration limits (19, 22).
constexpr bool IsPlexoFamily(MachineKind k) {
  return k == MachineKind::Plexo || k == MachineKind::PlexoCan;
}
// The machines that read one file per table frame (7 to 10).
constexpr bool IsFileMachine(MachineKind k) {
  const int t = MachineNumber(k);
  return t >= 7 && t <= 10;
}
constexpr bool IsVerarovMachine(MachineKind k) {
  return k == MachineKind::VerarovPlotter || k == MachineKind::VerarovCutter;
}
// The HP-GL dialect machines (2, 4, 5), which take millimetres.
constexpr bool IsHpDialectMachine(MachineKind k) {
  return k == MachineKind::TandrelHp || k == MachineKind::UlmekHp ||
         k == MachineKind::UlmekHpCutter;
}
// The types reached through the USB-CAN adapter's board family (20 to 22).
constexpr bool IsAdapterBoard(MachineKind k) {
  const int t = MachineNumber(k);
  return t >= 20 && t <= 22;
}
