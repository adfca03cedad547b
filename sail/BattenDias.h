#pragma once
// The two small dialogs of the batten editor: "Evenly spaced battens" (how many battens, full
// length or not, and the foot measurement E) and "Backstay" (the backstay's clearances at the
// head and the clew).
#include <cstdint>

// 1 on OK with the count (1 to 15), E and the full-length choice stored; 0 on Cancel. The
// full-length box keeps its state from the dialog's previous use.
int RunEvenBattensDia(int32_t& count, bool& fullLength);
// 1 on OK with both clearances stored; 0 on Cancel.
int RunBackstayDia();
