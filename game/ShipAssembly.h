#pragma once

class HelloWorld;
class Player;

/// How ships change shape without input: parts cut off from the heart break away, and loose parts that
/// drift within reach snap onto free neighbouring cells.
namespace ShipAssembly {

/// Schedules (delay 0) every part of the player's grid that no longer connects to the heart.
void breakUp(HelloWorld& layer, Player& player);

/// For every living player in turn: docks every loose part whose body origin is less than 1.4 m from a
/// ship part's onto the free neighbouring cell nearest to it, placed 1 m along the catching part's axes at
/// its angle. Cells outside the grid are never free.
void dock(HelloWorld& layer);

}  // namespace ShipAssembly
