#include "app/HelpText.h"

#include <algorithm>
#include <sstream>

namespace {

/// The words of `text` joined into lines that start at column `indent` and end by column kColumns; the
/// first line starts at `firstColumn` (text already printed before it).
std::string wrap(const std::string& text, size_t indent, size_t firstColumn) {
    std::istringstream words(text);
    std::string word, out;
    size_t column = firstColumn;
    bool lineEmpty = true;
    while (words >> word) {
        if (!lineEmpty && column + 1 + word.size() > HelpText::kColumns) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + "\n";
}

}  // namespace

std::string HelpText::format(const std::vector<std::string>& usage, const std::string& about,
                             const std::vector<HelpOption>& options) {
    // The descriptions start two columns after the longest form that fits in a third of the width.
    constexpr size_t kIndent = 2, kGap = 2, kWidestForm = kColumns / 3;
    size_t formWidth = 0;
    for (const HelpOption& option : options) {
        const size_t width = std::string(option.form).size();
        if (width <= kWidestForm) formWidth = std::max(formWidth, width);
    }
    const size_t column = kIndent + formWidth + kGap;

    std::string out;
    for (const std::string& line : usage)
        out += line + "\n";
    out += "\n" + wrap(about, 0, 0) + "\n";
    for (const HelpOption& option : options) {
        const std::string form = std::string(kIndent, ' ') + option.form;
        if (form.size() + kGap > column) {
            out += form + "\n" + std::string(column, ' ') + wrap(option.does, column, column);
        } else {
            out += form + std::string(column - form.size(), ' ') + wrap(option.does, column, column);
        }
    }
    return out;
}
