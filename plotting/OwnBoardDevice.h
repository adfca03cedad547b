#pragma once
// The dispatch layer's device for the own controller boards (serial boards, cutter, Plexo and
// PlexoCan): every operation goes to the controller driver of machine/.
struct KorvidDevice;

const KorvidDevice* OwnBoardDevice();
