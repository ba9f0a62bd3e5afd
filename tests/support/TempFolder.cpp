/*
 * Makes a uniquely named folder under the system's temporary folder and returns its path, or an
 * empty string on failure. A name already taken leads to another random one, up to 100 times,
 * while a real error ends the search at once.
 */
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace testsupport {

std::string makeTempFolder(const std::string& tag) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return std::string();
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    // sizeof counts the terminating zero: 36 characters give 37, so the last index is 35.
    std::uniform_int_distribution<int> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = tag + "-";
        for (int i = 0; i < 6; ++i)
            name += kLetters[letter(pick)];
        const fs::path folder = base / name;
        // create_directory is false for a folder that is there already: someone else's, try another.
        if (fs::create_directory(folder, ec)) return folder.generic_u8string();
        if (ec) return std::string();
    }
    return std::string();
}

}  // namespace testsupport
