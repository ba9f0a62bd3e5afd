// The command line as the programs' options read it: every argument as UTF-8, in order, none lost.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/ProcessArguments.h"

using cocos2d::ProcessArguments;

namespace {

// Checks both directions between argv and a list of strings: utf8 must drop the program's name and
// keep the rest, asArgv must put a name in front, and both must carry empty and non-ASCII entries
// through.
TEST(ProcessArguments, EveryArgumentAfterTheProgramsNameComesBackAsItWasGiven) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows reads the process's own wide command line, not the argv given: "
                    "scripts/test-windows dumps into a Cyrillic folder through it";
#endif
    std::vector<std::string> given = {"--dump", u8"/tmp/\u0416/x.dump", "", "--frames", "12", "a b"};
    std::vector<char*> argv;
    std::string program = "glimmerhull-sim";
    // The pointers aim into `program` and `given`, so neither may be resized or destroyed before
    // utf8 has read them.
    argv.push_back(&program[0]);
    for (std::string& arg : given)
        argv.push_back(&arg[0]);
    const std::vector<std::string> read = ProcessArguments::utf8(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(read, given);
}

TEST(ProcessArguments, AsArgvPutsTheProgramFirstAndEndsInANullPointer) {
    std::vector<std::string> args = {"--pads", u8"\u00e9t\u00e9.pads", ""};
    const std::vector<std::string> expected = {"sim", "--pads", u8"\u00e9t\u00e9.pads", ""};
    const std::vector<char*> argv = ProcessArguments::asArgv("sim", &args);
    // Four strings need five slots. The loop stops at expected.size() because building a
    // std::string from the closing null would be undefined.
    ASSERT_EQ(argv.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::string(argv[i]), expected[i]) << "argument " << i;
    EXPECT_EQ(argv.back(), nullptr) << "argv[argc]";
}

}  // namespace
