/*
 * Checks for each machine type number which type predicates hold, and that chosen names stand at
 * their type numbers in the list.
 */
#include <gtest/gtest.h>

#include <set>

#include "machine/setup/Hardware.h"

namespace {

// Puts the stored type back when the test ends, also after a failed assertion.
struct TypeGuard {
  uint8_t saved = MachineType.get();
  ~TypeGuard() { MachineType.set(saved); }
};

// The predicates read the global MachineType, so each type is stored before asking. The last one
// stays stored, so a caller needs a TypeGuard.
std::set<int> TypesWhere(bool (*predicate)()) {
  std::set<int> types;
  for (int t = 0; t < MachineTypeCount; ++t) {
    MachineType.set(static_cast<uint8_t>(t));
    if (predicate()) types.insert(t);
  }
  return types;
}

} // namespace

TEST(MachineTypes, EachPredicateHoldsForExactlyItsTypes) {
  TypeGuard guard;
  struct Case {
    const char* name;
    bool (*predicate)();
    std::set<int> types;
  } cases[] = {
      {"IsPicMachine", IsPicMachine, {11, 12, 13, 14, 15, 16, 17, 19, 20, 22}},
      {"IsCarrMachine", IsCarrMachine, {23, 24}},
      {"IsCutter", IsCutter, {5, 8, 9, 10, 13, 14, 15, 16, 17, 20, 24}},
      {"IsHotKnife", IsHotKnife, {15, 16}},
      {"StopReplyInverted", StopReplyInverted, {14, 16, 17}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.types, TypesWhere(c.predicate)) << c.name;
}

TEST(MachineTypes, ListTextsInTypeOrder) {
  EXPECT_STREQ("No Plotter", MachineTypeNames[0]);
  EXPECT_STREQ("Quintar Cutter mkIII", MachineTypeNames[17]);
  EXPECT_STREQ("Digitiser", MachineTypeNames[21]);
  EXPECT_STREQ("Cut2", MachineTypeNames[24]);
}
