// The device each family of the dispatch layer starts with. A writer of another firm's
// language puts its own table here; until then its family records what it would send.
#include "core/Globals.h"
#include "plotting/CarrDevice.h"
#include "plotting/Korvid.h"
#include "plotting/WriterDevices.h"

namespace {

// The controller boards and carriage drives are driven by the machine link; a job for them
// does not start here.
const KorvidDevice NoDriver = [] {
  KorvidDevice d;
  d.open = [](double, double) {
    PlotMessage("This machine type is not driven by this version: the controller boards and "
                "carriage drives cannot be used yet");
    return false;
  };
  return d;
}();

} // namespace

const KorvidDevice* DefaultKorvidDevice(KorvidFamily family) {
  switch (family) {
  case KorvidFamily::None:
    return nullptr;
  case KorvidFamily::OwnBoards:
    return &NoDriver;
  case KorvidFamily::CarriageDrives:
    return CarrKorvidDevice();
  case KorvidFamily::Anc:
  case KorvidFamily::StandardHp:
  case KorvidFamily::HpDialect:
  case KorvidFamily::Verarov:
  case KorvidFamily::Zkt:
  case KorvidFamily::DxfCutter:
    return WriterDevice(family);
  }
  return nullptr;
}
