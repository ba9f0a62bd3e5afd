// The layout of a program's --help: usage lines, the wrapped description, and the option table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HelpText.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(HelpText, LaysOutUsageAboutAndOptionsInColumns) {
    const std::string text = HelpText::format({"usage: prog [-a]", "       prog --help"}, "Does a thing.",
                                              {{"-a", "the a option"}, {"--bee FILE", "reads FILE"}});
    EXPECT_EQ(text,
              "usage: prog [-a]\n"
              "       prog --help\n"
              "\n"
              "Does a thing.\n"
              "\n"
              "  -a          the a option\n"
              "  --bee FILE  reads FILE\n");
}

TEST(HelpText, WrapsLongDescriptionsUnderTheirColumnAndMovesLongFormsAboveThem) {
    const std::string longWords =
        "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
        "sixteen seventeen";
    const std::string longForm = "--a-very-long-option-form NAME[:VALUE]";
    const std::string text = HelpText::format({"usage: prog"}, longWords + " " + longWords,
                                              {{"--short", longWords.c_str()}, {longForm.c_str(), "x"}});
    const std::vector<std::string> lines = linesOf(text);
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), HelpText::kColumns) << "too wide: '" << line << "'";
    // "  --short  " puts the descriptions at column 11; their next lines start there too.
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind("  --short", 0) != 0)
        ++at;
    ASSERT_LT(at + 1, lines.size()) << text;
    EXPECT_EQ(lines[at].substr(0, 11), "  --short  ") << text;
    EXPECT_EQ(lines[at + 1].find_first_not_of(' '), 11u) << text;
    // The long form stands alone, its description on the next line at the common column.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "  " + longForm) << text;
    EXPECT_EQ(lines.back(), std::string(11, ' ') + "x") << text;
    // No word is lost or split on the way.
    std::string words;
    for (size_t i = at; i < lines.size() - 2; ++i)
        words +=
            (words.empty() ? "" : " ") + lines[i].substr(lines[i].find_first_not_of(' ', i == at ? 9 : 0));
    EXPECT_EQ(words, longWords) << text;
}

}  // namespace
