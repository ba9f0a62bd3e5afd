/*
 * Runs ENet's global initialisation once for the whole process; a failed attempt leaves the flag
 * unset, so the next call tries again.
 */
#include "engine/network/EnetStart.h"

#include <enet/enet.h>

namespace cocos2d {
namespace network {

bool startEnet(std::string* error) {
    static bool started = false;
    if (started) return true;
    if (enet_initialize() != 0) {
        if (error) *error = "cannot start the network library";
        return false;
    }
    started = true;
    return true;
}

}  // namespace network
}  // namespace cocos2d
