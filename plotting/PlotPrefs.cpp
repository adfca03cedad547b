/*
 * Moves the number fields between the preference record and a plain struct that the dialog edits,
 * and holds the rules between three of its tick boxes. Each rule depends only on the tick states
 * passed in and returns the message to show, or an empty string when the combination may stand.
 */
#include "plotting/PlotPrefs.h"

#include "core/PrefPlot.h"

void LoadPlotPrefNumbers(PlotPrefNumbers& n) {
  n.outwardDistance = OutwardDistance.get();
  n.checkCount = static_cast<uint16_t>(CheckMarkCount.get());
  n.checkMinSide = CheckMarkMinSide.get();
  n.checkMinimum = CheckMarkMinimum.get();
  n.parkX = ParkX.get();
  n.parkY = ParkY.get();
}

void StorePlotPrefNumbers(const PlotPrefNumbers& n) {
  OutwardDistance.set(n.outwardDistance);
  // The struct holds the count unsigned, so it is cast back to a signed 16-bit value here, the
  // reverse of the cast on loading.
  CheckMarkCount.set(static_cast<int16_t>(n.checkCount));
  CheckMarkMinSide.set(n.checkMinSide);
  CheckMarkMinimum.set(n.checkMinimum);
  ParkX.set(n.parkX);
  ParkY.set(n.parkY);
}

std::string CutInternalFirstRefusal(bool cutInternalTicked, bool individualTicked) {
  if (cutInternalTicked && !individualTicked)
    return std::string("\"") + IndividualCaption + "\" needs to be ticked first.";
  return {};
}

std::string IndividualRefusal(bool individualTicked, bool cutInternalTicked) {
  if (!individualTicked && cutInternalTicked)
    return std::string("\"") + CutInternalFirstCaption + "\" needs to be deselected first.";
  return {};
}

std::string DoubleCutWarning(bool eliminateTicked, bool individualTicked) {
  if (eliminateTicked && individualTicked)
    return std::string("\"") + EliminateDoubleCutCaption + "\" and \"" + IndividualCaption +
           "\" should not both be ticked.";
  return {};
}
