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
        std::string error;
        const NetPlayArgs::Taken taken = result.net.take(args, &i, &error);
        if (taken == NetPlayArgs::Taken::Bad) return answer(Action::Refuse, ": " + error);
        if (taken == NetPlayArgs::Taken::Yes) {
            if (result.action != Action::Play)
                return answer(Action::Refuse, ": " + shown + " cannot be combined with another option");
            continue;
        }
        if (arg == "--version") {
            asked = Action::ShowVersion;
        } else if (arg == "--help") {
            asked = Action::ShowHelp;
        } else if (!arg.empty() && arg[0] == '-') {
            return answer(Action::Refuse, ": unknown option " + shown + " (try --help)");
        } else {
            return answer(Action::Refuse, ": unexpected argument " + shown + " (try --help)");
        }
        if (result.action != Action::Play || result.net.networked() || result.net.delayGiven ||
            result.net.nameGiven || result.net.passwordGiven)
            return answer(Action::Refuse, ": " + shown + " cannot be combined with another option");
        result.action = asked;
    }
    std::string error;
    if (!result.net.check(&error)) return answer(Action::Refuse, ": " + error);
    switch (result.action) {
        case Action::ShowVersion:
            return answer(Action::ShowVersion, " " GLIMMERHULL_VERSION);
        case Action::ShowHelp:
            return answer(Action::ShowHelp,
                          ": usage: glimmerhull [--version | --help | --host [PORT] | --join HOST[:PORT]] "
                          "[--delay auto|FRAMES] [--name NAME] [--password TEXT]; with no argument it starts "
                          "the game at this "
                          "machine (plug in one game pad per player first); --host waits for others to "
                          "--join, START on the host's pad begins");
        default:
            return result;
    }
}
