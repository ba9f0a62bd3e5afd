#pragma once

#include <string>
#include <vector>

/// One option as `--help` lists it: how it is written (`--join HOST[:PORT]`) and what it does, one
/// sentence or two that the text wraps.
struct HelpOption {
    const char* form;
    const char* does;
};

/// The `--help` text of a program, laid out for an 80-column terminal.
///
/// Scope: layout only. Each program keeps one table of its options next to the code that reads them, so
/// a new option is one more row there; its manual page is checked against what this prints
/// (proj.linux/check-manpage.cmake). Lines end in '\n'; none is wider than kColumns.
class HelpText {
public:
    static constexpr size_t kColumns = 80;

    /// `usage` lines as given (each at most kColumns wide), a blank line, `about` wrapped, a blank
    /// line, then one entry per option: its form from column 2 and what it does from a common column,
    /// on the next line when the form is too long to leave room.
    static std::string format(const std::vector<std::string>& usage, const std::string& about,
                              const std::vector<HelpOption>& options);
};
