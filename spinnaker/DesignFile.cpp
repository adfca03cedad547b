/*
 * Reads or writes the parts around a design file's body with one code path for both directions, so
 * the order of the calls is the file layout itself.
 */
#include "spinnaker/DesignFile.h"

#include "core/Filing.h"

void ReadWriteDesignFileStart(DesignFileHeader& header) {
  ReadWriteWord(header.version);
  ReadWriteByte(header.sections);
}

void ReadWriteDesignFileOwner(DesignFileHeader& header) {
  uint16_t owner = 0;
  ReadWriteWord(owner);
  // Writing ends here: the word just written was the local 0, so no second word follows and
  // header.owner keeps what was read.
  if (!FileReading) return;
  header.owner = owner;
  if (owner != 0) {
    uint16_t skipped = 0;
    ReadWriteWord(skipped);
  }
}

void ReadWriteDesignHeader(DesignFileHeader& header) {
  ReadWriteDesignFileStart(header);
  uint8_t reserved = 0;
  ReadWriteByte(reserved);
  ReadWriteDesignFileOwner(header);
}

void ReadWriteDesignSections(uint8_t sections, std::string& comment, StoredViewSet& views) {
  if (!FileReading) sections = DesignFileSections;
  if (sections >= 1) ReadWriteString(comment);
  if (sections >= 2) RWStoredViewBlock(views, FileReading);
  if (sections >= 3) {
    ReadWriteSpareIntegers(128);
    ReadWriteSpareIntegers(128);
    ReadWriteString(comment);
  }
}
