#include "app/CommandLine.h"

#include "engine/platform/FileUtils.h"

namespace {

CommandLine answer(CommandLine::Action action, const std::string& line) {
    CommandLine result;
    result.action = action;
    result.line = "glimmerhull" + line;
    return result;
}

}  // namespace

CommandLine CommandLine::parse(const std::vector<std::string>& args) {
    CommandLine result;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Quoted through printable() so that a stray newline or escape in an argument keeps the
        // message one line.
        const std::string shown = "'" + cocos2d::FileUtils::printable(arg) + "'";
        Action asked;
        if (arg == "--version") {
            asked = Action::ShowVersion;
        } else if (arg == "--help") {
            asked = Action::ShowHelp;
        } else if (!arg.empty() && arg[0] == '-') {
            return answer(Action::Refuse, ": unknown option " + shown + " (try --help)");
        } else {
            return answer(Action::Refuse, ": unexpected argument " + shown + " (try --help)");
        }
        if (result.action != Action::Play)
            return answer(Action::Refuse, ": " + shown + " cannot be combined with another option");
        result.action = asked;
    }
    switch (result.action) {
        case Action::ShowVersion:
            return answer(Action::ShowVersion, " " GLIMMERHULL_VERSION);
        case Action::ShowHelp:
            return answer(Action::ShowHelp,
                          ": usage: glimmerhull [--version | --help]; with no argument it starts the game "
                          "(plug in one game pad per player first)");
        default:
            return result;
    }
}
