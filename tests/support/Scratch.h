#pragma once

// Files a test writes and reads back: each test's own scratch folder, made on first use and removed
// when the test ends without a failure (kept for a look when it failed), and whole-file reading and
// writing. For tests run by GoogleTest; paths are UTF-8.

#include <filesystem>
#include <string>

namespace testsupport {

/// The path of `name` in the running test's scratch folder (a fresh folder in the system's temporary
/// folder named after the test, with six random letters). Empty when no folder could be made.
std::filesystem::path scratchFile(const std::string& name);

/// The whole content of the file at `path`; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

/// Writes `text` to `path`, replacing it; returns `path`, or an empty path when it cannot be written.
std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace testsupport
