#pragma once
// The shape that the spinnaker, dorava and tent files share: a version, a section count and
// an owner word ahead of each file's own body, and after it the sections the count names.
// All of it through the field primitives, in FileReading's direction.
#include <cstdint>
#include <string>

#include "sail/StoredViews.h"

// Written with three sections.
constexpr uint8_t DesignFileSections = 3;

struct DesignFileHeader {
  uint16_t version = 0;
  uint8_t sections = DesignFileSections;
  uint16_t owner = 0; // as read; always written 0
};

// The version word and the section count (written as held).
void ReadWriteDesignFileStart(DesignFileHeader& header);
// The owner word, written 0. A file whose owner word is not 0 holds one more word after it,
// which is read and dropped.
void ReadWriteDesignFileOwner(DesignFileHeader& header);
// The start, one reserved byte (written 0) and the owner word: the head of the spinnaker and
// tent files. The dorava file puts its shape kind between two reserved bytes and calls the
// two parts itself.
void ReadWriteDesignHeader(DesignFileHeader& header);
// After the body: the comment with one section or more, the stored views with two or more,
// and with three two blocks of 128 spare integers and the comment again (the copy that
// stays). A reader leaves what the count does not name as it was; a writer writes all three.
void ReadWriteDesignSections(uint8_t sections, std::string& comment, StoredViewSet& views);
