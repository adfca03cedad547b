// The device each family of the dispatch layer starts with. A writer of another firm's
// language puts its own table here; until then its family records what it would send.
#include "core/Globals.h"
#include "plotting/CarrDevice.h"
#include "plotting/Korvid.h"
#include "plotting/OwnBoardDevice.h"
#include "plotting/WriterDevices.h"

const KorvidDevice* DefaultKorvidDevice(KorvidFamily family) {
  switch (family) {
  case KorvidFamily::None:
    return nullptr;
  case KorvidFamily::OwnBoards:
    return OwnBoardDevice();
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
