#pragma once
// Sliding a variant along the boundary of the free space: it starts far right on the lower
// strip edge and moves left; where it meets the boundary it turns and follows the edge it
// met, keeping the boundary on its left. Every position reached this way touches the
// boundary and is a candidate placement.
#include <cstdint>
#include <vector>

#include "nesting/autonest/AutoNestShapes.h"

// One contact: a vertex of one record on an edge of the other.
struct AutoContact {
  AutoReal mu = 0;     // distance along the move at which it happens
  AutoReal lambda = 0; // along the touched edge, 0 at its start vertex
  int iNode = 0;       // the edge's start vertex
  int iLine = 0;       // the touching vertex
  EnvData* edgeData = nullptr;
  EnvData* vertexData = nullptr;
};

struct CompactState {
  AutoReal dirX = 0, dirY = 0; // the current move vector
  AutoReal compactDirLength = 0;
  AutoReal remaining = 0;
  int rememberiNode = 0;
  int iLine = 0;
  EnvData* lineSide = nullptr;
  EnvData* otherSide = nullptr;
  // The last 50 move lengths and their sum; a walk that no longer gets anywhere stops.
  AutoReal ring[50] = {};
  int ringPos = 0;
  AutoReal ringSum = 0;
  bool inCavity = false;
  std::vector<AutoContact> inter;    // the contacts one step met, in the order found
  std::vector<AutoContact> touching; // contacts at the position, where a caller asks for them
  // What a step that moved leaves for scoring its position: the step's contacts there
  // (within 1e-5 of the last one's distance, from the last back, the first seed left out)
  // and the source of the free-space vertex of the contact now followed.
  std::vector<AutoContact> atPosition;
  intptr_t followedSource = 0;
  void ResetRing();
  void RecordMove(AutoReal length);
};

// The fixed side of a slide: the free-space shapes and obstacles a variant must stay
// clear of. Free space runs clockwise, obstacles counter-clockwise: the material lies on
// the left of every edge.
struct FixedSide {
  std::vector<EnvData*> shapes;
};
FixedSide OuterFixedSide(Rotated* freeSpace);
FixedSide WholeFixedSide(Rotated* freeSpace);

// Marks the edges of a record that a move in direction (dx, dy) can hit, and the vertices
// that can touch first.
void validate(EnvData* shape, AutoReal dx, AutoReal dy, bool fixedSide);

// How far the variant can move along the unit vector (ux, uy), at most `limit`, before a
// vertex of either side meets an edge of the other; `limit` when nothing is in the way.
// With `cavityRules` (walks inside pockets) a contact counts only where the vertex meets
// the edge from the edge's free side.
AutoReal ContactDistance(const FixedSide& fixed, Rotated* variant, AutoReal ux, AutoReal uy,
                         AutoReal limit, bool cavityRules = false);
// Every vertex of one side lying on an edge of the other (within tol).
void FindTouching(const FixedSide& fixed, Rotated* variant, std::vector<AutoContact>& out,
                  AutoReal tol = 1e-6L);
// Whether moving along (ux, uy) from the current position keeps the two sides apart at
// every contact.
bool DirectionFeasible(const std::vector<AutoContact>& touching, Rotated* variant, AutoReal ux,
                       AutoReal uy);

// Puts the variant at the far right of the free space on its lower edge and sets the state
// to follow the lower edge leftwards; marks the outer polygon's vertices as cavity corners.
void AutoStart(Rotated* freeSpace, Rotated* variant, CompactState& state);
// One step: of the contacts nearest along the current direction, follows the edge that
// turns the move furthest right, moving to it and setting up the next slide. True, without
// moving, when no further move is possible: one of those contacts leads straight back.
bool NextAutoCompact(const FixedSide& fixed, Rotated* variant, CompactState& state);
// The pieces of one step, shared with the pocket search's corner start.
// Fills state.inter for the move the state describes: two seeds at the end of the followed
// edge, every contact met on the way (the pocket rules when state.inCavity), and, when any
// was met, the followed edge at the nearest one's distance. Returns the number of seeds.
int StepContacts(const FixedSide& fixed, Rotated* variant, CompactState& state);
// The contact of state.inter the move follows, or -1 when there is none or one of the
// nearest leads straight back.
int ChooseContact(Rotated* variant, const CompactState& state);
// Moves the variant so that the contact's vertex lies on its edge at lambda.
void ShiftToContact(Rotated* variant, CompactState& state, const AutoContact& c);
// Sets the state to follow the edge of contact `chosen` of state.inter, and notes what
// scoring the position there reads.
void FollowContact(Rotated* variant, CompactState& state, int chosen);
// Notes for scoring the position: the contacts of state.inter there and the source of the
// free-space vertex of the contact followed.
void NoteContactsAtPosition(Rotated* variant, CompactState& state);
// Moves the variant by (dx, dy) and records the move.
void autoShift(Rotated* variant, CompactState& state, AutoReal dx, AutoReal dy);
