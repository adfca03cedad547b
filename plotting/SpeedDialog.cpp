#include "plotting/SpeedDialog.h"

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "machine/Hardware.h"

void GetSpeedLimits(uint16_t& minimum, uint16_t& maximum) {
  minimum = 10;
  maximum = 2000;
  if (!IsPicMachine()) return;
  int type = MachineType.get();
  if (type == 11 || type == 12 || type == 19 || type == 22)
    maximum = DebugOn() ? 1000 : 800;
  else if (type == 17)
    maximum = DebugOn() ? 2000 : 1200;
  else
    maximum = 1200;
}

std::string FabricCommentText(const uint8_t* record) {
  return FabricComment1.get(record) + FabricComment2.get(record) + FabricComment3.get(record) +
         FabricComment4.get(record);
}

void SetFabricCommentText(uint8_t* record, const std::string& text) {
  const fabric::StringField<255> parts[] = {FabricComment1, FabricComment2, FabricComment3,
                                            FabricComment4};
  for (int i = 0; i < 4; ++i) {
    size_t from = static_cast<size_t>(i) * 255;
    parts[i].set(record, from < text.size() ? text.substr(from, 255) : std::string());
  }
}

int ShownAccelIndex(const uint8_t* record) {
  int index = 2 * AccelStep.get(record) + AccelHalf.get(record);
  return index > 4 ? 0 : index;
}

int ShownStopRate(const uint8_t* record) {
  int rate = StopRate.get(record);
  return rate > 2 ? 0 : rate;
}

std::string FabricComment5Text(const uint8_t* record) {
  return FabricCommentText(record) + FabricComment5.get(record);
}

bool SetFabricComment5(uint8_t* record, const std::string& text) {
  constexpr size_t room = 5 * 255;
  if (text.size() > room) {
    ShowMsg("sorry there are " + std::to_string(text.size() - room) +
            " too many characters in comments");
    return false;
  }
  SetFabricCommentText(record, text.substr(0, 4 * 255));
  FabricComment5.set(record, text.size() > 4 * 255 ? text.substr(4 * 255) : std::string());
  return true;
}
