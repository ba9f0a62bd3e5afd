#pragma once

// Starting another program of the build from a test, the same way on every system.

#include <string>

namespace testsupport {

/// The folder of the running test program, in UTF-8 with a trailing separator ("./" when unknown).
std::string programFolder();

/// `text` in double quotes for the system's command shell.
std::string quoted(const std::string& text);

/// Runs `program` (a path, quoted here) with `arguments` (quoted by the caller where needed) through the
/// command shell, its standard output into the file `out` and its standard error into `err` (each
/// kept as is when empty). Returns the program's exit code, or -1 when it could not be run or ended by a
/// signal. Paths are UTF-8.
int runProgram(const std::string& program, const std::string& arguments, const std::string& out,
               const std::string& err);

}  // namespace testsupport
