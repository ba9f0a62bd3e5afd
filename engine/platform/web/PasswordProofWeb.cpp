// The browser's stand-in for net/PasswordProof.cpp: with no network play in the browser (see
// NetHostWeb.cpp) no password is ever asked or given, so the browser build goes without libsodium. Should
// it be reached, no challenge can be made and no answer passes.
#include "net/PasswordProof.h"

namespace PasswordProof {

std::vector<uint8_t> challenge() {
    return {};
}

std::vector<uint8_t> answer(const std::string&, const std::vector<uint8_t>&) {
    return {};
}

bool check(const std::string&, const std::vector<uint8_t>&, const std::vector<uint8_t>&) {
    return false;
}

}  // namespace PasswordProof
