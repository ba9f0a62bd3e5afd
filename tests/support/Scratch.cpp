/*
 * Hands each running test its own temporary folder and removes it through a GoogleTest listener
 * once the test ends without failure. scratchFile and the listener share the current folder and
 * test name: an empty folder means none is in use, so the next call makes one.
 */
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tests/support/TempFolder.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

/// Removes the folder of each test that passed, as its end is reported. GoogleTest owns it once
/// appended.
class ScratchCleaner : public ::testing::EmptyTestEventListener {
public:
    std::string folder;
    std::string test;

    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (folder.empty()) return;
        if (info.result() && !info.result()->Failed()) {
            std::error_code ignored;
            fs::remove_all(fs::u8path(folder), ignored);
        }
        // Forgotten even when the test failed; the folder then stays on disk, and the next test
        // gets a new one.
        folder.clear();
        test.clear();
    }
};

ScratchCleaner& cleaner() {
    // The static initialiser runs once, so the listener is appended a single time however many
    // files are asked for.
    static ScratchCleaner* listener = [] {
        auto* made = new ScratchCleaner;
        ::testing::UnitTest::GetInstance()->listeners().Append(made);
        return made;
    }();
    return *listener;
}

}  // namespace

fs::path scratchFile(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ScratchCleaner& c = cleaner();
    const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside";
    // Compares the suite and test name together, since two suites may hold tests of the same name.
    if (c.folder.empty() || c.test != test) {
        std::string safe = info ? info->name() : "outside";
        // Parameterised tests have names like "Loads/0"; the slash would otherwise be read as a
        // subfolder.
        for (char& ch : safe)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        c.folder = makeTempFolder("glimmerhull-" + safe);
        c.test = test;
        if (c.folder.empty()) return fs::path();
    }
    return fs::u8path(c.folder) / fs::u8path(name);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return out ? path : fs::path();
}

}  // namespace testsupport
