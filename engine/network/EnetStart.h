#pragma once

// Starting the network library (ENet) for the process, shared by the game's endpoint (NetHost) and the
// plain datagram socket (DatagramSocket).
//
// Scope: ENet is started once and stays up until the process ends; nothing here stops it.

#include <string>

namespace cocos2d {
namespace network {

/// Starts ENet the first time it is asked; true once it is up. On failure `*error` (when not null) says
/// so.
bool startEnet(std::string* error);

}  // namespace network
}  // namespace cocos2d
