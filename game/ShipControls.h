#pragma once

class HelloWorld;
class Player;

/// The pad's actions on a player's ship: activation groups, the editing cursor and pick, swapping,
/// regrouping and turning parts, the self-destruct, and the selection markers that show cursor and pick.
namespace ShipControls {

/// Frames of held START, counted over the whole game, that fire the self-destruct.
constexpr int kSelfDestructFrames = 120;

/// The controls step for one alive player: polls the pad and acts on it. Returns true when the
/// self-destruct fired, which ends the controls of every player for this frame.
bool run(HelloWorld& layer, Player& player);

/// The marker step for one alive player: takes the markers off, corrects a cursor or pick on an empty
/// cell, then puts the cursor marker and the pick marker on their parts.
void placeMarkers(HelloWorld& layer, Player& player);

}  // namespace ShipControls
