// The built game opens the machine's sound device whether it is played at one machine or online: the
// sounds (and the player's settings, loaded beside them) are not only for the game at one machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32  // timeout(1) sends the close request; SDL's disk driver stands in for a sound card
/// Sets an environment variable for the life of the object, then puts back what was there.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old, _had = true;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (_had)
            setenv(_name, _old.c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    std::string _old;
    bool _had = false;
};

TEST(GameSound, TheGameOpensTheSoundDeviceAtOneMachineAndWhenHosting) {
    // The host leaves the router alone: a test never talks to a router it did not set up.
    struct Case {
        const char* what;
        const char* args;
    } cases[] = {{"at one machine", ""}, {"hosting a networked game", "--host 0 --no-port-mapping"}};
    for (const Case& c : cases) {
        const fs::path folder = fs::u8path(testsupport::makeTempFolder("glimmerhull-sound-device"));
        ASSERT_FALSE(folder.empty());
        const fs::path sound = folder / "device.raw", err = folder / "err";
        // SDL's disk driver writes what the device plays into a file from the moment it is opened.
        const EnvironmentVariable driver("SDL_AUDIODRIVER", "disk"),
            file("SDL_DISKAUDIOFILE", sound.string()), data("XDG_DATA_HOME", (folder / "data").string());
        const int code = testsupport::runProgram(
            "timeout",
            "--preserve-status -s INT 4 " +
                testsupport::quoted(testsupport::programFolder() + GLIMMERHULL_GAME) + " " + c.args,
            (folder / "out").u8string(), err.u8string());
        std::stringstream errors;
        errors << std::ifstream(err).rdbuf();
        EXPECT_EQ(code, 0) << c.what << " ends cleanly on its close request: " << errors.str();
        std::error_code ec;
        EXPECT_TRUE(fs::is_regular_file(sound, ec) && fs::file_size(sound, ec) > 0)
            << c.what << ": the sound device was never opened";
        fs::remove_all(folder);
    }
}
#endif

}  // namespace
