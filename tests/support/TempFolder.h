#pragma once

// A fresh folder for the files one test writes, the same way on every system.

#include <string>

namespace testsupport {

/// Makes a new empty folder in the system's temporary folder, named `tag` and six random letters, and
/// returns its path in UTF-8 with forward slashes and no trailing slash; empty when none could be made.
/// Removing it is the caller's job.
std::string makeTempFolder(const std::string& tag);

}  // namespace testsupport
