#pragma once
// The nesting window's commands that change the selected panels or the nest's settings:
// selecting, deleting, numbering and labelling, rotating and levelling edges, flipping,
// duplicating, colouring, grouping, scaling, compacting, placing the selection at a
// position, the fabric start, the fabric width and the units, the keyboard and the panel
// clipboard. Commands that need a selection do nothing without one. Where a command changes
// the nest for good it takes an undo snapshot; the few that leave that to their caller say
// so.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "nesting/korvidScreen.h"

// What "3", "4" and "5" of the developer menu cut, copy and paste: copies of panels, in
// sheet place, without envelopes.
extern Panel2D* PanelClipboard;

// Pure black panels would not show against their own outlines and labels.
constexpr uint32_t PanelBlackReplacement = 0x3C3C3C;

// The handlers of the window's menu items, tool pictures and keys.
namespace korvid {
void selectAllClick();
void selectColorClick();
void deleteClick();
void numberPanClick();
void letterPanClick();
void rotate90Click();
void rotate180Click();
// Without an undo snapshot: the tool picture that runs it takes one.
void rotateAngleClick();
void rotateTopEdgeClick();
void rotateBotEdgeClick();
void flipHorizClick();
void flipVertClick();
// Without an undo snapshot, as rotateAngleClick.
void duplicateClick();
void Colour1Click();
void Group1Click();
void Ungroup1Click();
void Scale1Click();
void compactClick();
void SpeedButton1Click();
void fabricEdgeClick();
void Width1Click();
void Units1Click();
// Windows key codes; true when the key was consumed.
bool FormKeyDown(int key, int shift);
void N31Click();
void N41Click();
void N51Click();
} // namespace korvid

// Selects exactly the panels that are not ordinary ones; true when there are any.
bool MarkNonOrdinaryPanels(int& count);
// The position dialog for the bottom left corner of the selection; no undo snapshot.
void PositionSelection();
// The flatter of the two chords at the top (or bottom) of the panel's outline, as dy / dx
// on the fabric; false when both are under 1 mm along the fabric or steeper than 45 degrees.
bool FindEdgeSlope(Panel2D* panel, bool bottom, Curve*& curve, double& slope);
// Turns every selected panel about the centre of its box so that its top (bottom) edge
// lies along the fabric.
void LevelSelectedEdges(bool bottom);
// Pushes the panel (with its group) one way until it touches; no undo snapshot.
void CompactSelectedToward(Panel2D* panel, bool alongFabric, bool forward);
// For the popup commands.
void ClearSelectedCompactOrder();
void TemporaryGroupSelected();
void RestoreSelectedGroups();

// The colour dialog with its 16 custom colours, placed at the mouse; true on OK with the
// colour chosen.
bool AskPanelColour(uint32_t& colour, const std::vector<std::string>& customColours);

// Gives the window the handlers of its tool pictures, keys and colour button (the start-up
// runs it once).
void InstallPanelCommands();
