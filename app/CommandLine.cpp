/*
 * Turns the argument list into one CommandLine: an action with its options, or a refusal with the
 * line that explains it. parse() walks the arguments once, offers each to the network options
 * first and then tries its own, taking the following argument where an option needs a value.
 * Repeated or badly formed options are refused as they are met, while rules between options wait
 * until the loop is done, so that their order does not matter. The first fault ends the parse, and
 * nothing is printed here.
 */
#include "app/CommandLine.h"

#include "app/HelpText.h"
#include "bots/ComputerPlayers.h"
#include "engine/platform/FileUtils.h"

namespace {

/// Every option the game takes, as --help lists them (its manual page is checked against this).
const std::vector<HelpOption> kOptions = {
    {"--host [PORT]",
     "host a networked game on UDP PORT (default 27960; 0 takes any free port); START on the host's "
     "pad begins it once the others have joined"},
    {"--join [HOST[:PORT]]",
     "join the game hosted at HOST, a name or an IPv4 address; without HOST, the game found on the local "
     "network (a host answers while it waits for guests)"},
    {"--no-port-mapping",
     "host: do not ask the home router (UPnP or NAT-PMP) to forward the port, as it does by default, "
     "printing the address friends should join"},
    {"--delay auto|FRAMES",
     "input delay of a networked game: auto (the default) fits each machine's to its own measured round "
     "trip, or 0 to 40 frames for every machine; the host's counts"},
    {"--name NAME", "this machine's name in a networked game, 1 to 16 characters"},
    {"--password TEXT",
     "a networked game's password: the host asks it of every guest (also the setting password=TEXT, "
     "which other users of the machine cannot read off the command line)"},
    {"--keyboard 1|2",
     "add one or two players on the keyboard, at this machine or online (F1 shows the keys)"},
    {"--bots N",
     "add N computer players (0 to 4; also the setting computerPlayers=N) after the pads and the keyboard "
     "players; online they play from the host"},
    {"--bot-level LEVEL",
     "how well they play: easy, normal (the default) or hard, or a comma-separated list, one per computer "
     "player (also the setting computerLevel)"},
    {"--match",
     "play rounds to 3 points (the setting matchPoints, 1 to 99) instead of the sandbox, also the setting "
     "mode=match; guests play the host's mode"},
    {"--version", "print the version and exit"},
    {"--help", "print this help and exit"},
};

std::string helpText() {
    std::string text = HelpText::format(
        {"usage: glimmerhull [--keyboard 1|2] [--bots N] [--bot-level LEVEL] [--match]",
         "       glimmerhull --host [PORT] [--delay auto|FRAMES] [--name NAME]",
         "                   [--password TEXT] [--no-port-mapping] [--match]",
         "       glimmerhull --join [HOST[:PORT]] [--name NAME] [--password TEXT]",
         "       glimmerhull --version | --help"},
        "With no option the game starts at this machine: plug in one game pad per player first.", kOptions);
    // Removes exactly one character, so this relies on format() ending its text with a newline;
    // otherwise the last letter of the help would be lost.
    text.pop_back();  // the entry point ends the line
    return text;
}

// Starts from a fresh CommandLine, so options read before a refusal do not reach the caller.
// `line` follows the program name directly and must bring its own separator, ": " for a refusal or
// a space for the version.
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
        // take() gets the index by pointer so that it can step over a value it uses up. `arg` and
        // `shown` were bound before that and still name the option itself.
        const NetPlayArgs::Taken taken = result.net.take(args, &i, &error);
        if (taken == NetPlayArgs::Taken::Bad) return answer(Action::Refuse, ": " + error);
        if (taken == NetPlayArgs::Taken::Yes) {
            // Catches a network option after --version or --help. The opposite order, such as
            // --host and then --help, is caught by the test at the end of the loop.
            if (result.action != Action::Play)
                return answer(Action::Refuse, ": " + shown + " cannot be combined with another option");
            continue;
        }
        if (arg == "--keyboard") {
            // -1 stands for not given, so a second --keyboard is refused even when it repeats the
            // same number.
            if (result.action != Action::Play || result.keyboardPlayers != -1)
                return answer(Action::Refuse, ": " + shown + " cannot be combined with another option");
            // A missing value becomes an empty text, which fails the check below. The next
            // argument is taken whatever it looks like: "--keyboard --match" is refused with
            // '--match' named as the wrong count.
            const std::string count = i + 1 < args.size() ? args[++i] : "";
            if (count != "1" && count != "2")
                return answer(Action::Refuse, ": --keyboard wants 1 or 2 keyboard players, not '" +
                                                  cocos2d::FileUtils::printable(count) + "'");
            result.keyboardPlayers = count[0] - '0';
            continue;
        }
        if (arg == "--bots" || arg == "--bot-level") {
            const bool count = arg == "--bots";
            // Both options share this branch, and each looks for its own earlier use. "--bots 0"
            // counts as given because 0 differs from -1, so a second --bots after it is refused.
            if (result.action != Action::Play || (count ? result.bots != -1 : !result.botLevels.empty()))
                return answer(Action::Refuse, ": " + shown + " cannot be combined with another option");
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            const std::string quoted = "'" + cocos2d::FileUtils::printable(value) + "'";
            // The parsers write straight into `result`; whatever a failed one leaves there is
            // dropped, since answer() builds a new object.
            if (count && !ComputerPlayerArgs::parseCount(value, &result.bots))
                return answer(Action::Refuse, ": --bots wants 0 to 4 computer players, not " + quoted);
            if (!count && !ComputerPlayerArgs::parseLevels(value, &result.botLevels))
                return answer(
                    Action::Refuse,
                    ": --bot-level wants easy, normal or hard (or a comma-separated list), not " + quoted);
            continue;
        }
        if (arg == "--match") {
            if (result.action != Action::Play || result.match)
                return answer(Action::Refuse, ": " + shown + " cannot be combined with another option");
            result.match = true;
            continue;
        }
        if (arg == "--version") {
            asked = Action::ShowVersion;
        } else if (arg == "--help") {
            asked = Action::ShowHelp;
        } else if (!arg.empty() && arg[0] == '-') {
            return answer(Action::Refuse, ": unknown option " + shown + " (try --help)");
        } else {
            // An empty argument ends up here too, as the branch above reads the first character
            // only when there is one.
            return answer(Action::Refuse, ": unexpected argument " + shown + " (try --help)");
        }
        // --version and --help must stand alone, and giving one twice also fails here because the
        // action is no longer Play. The given flags are tested beside networked() since an option
        // such as --name can appear without --host or --join.
        if (result.action != Action::Play || result.net.networked() || result.net.delayGiven ||
            result.net.nameGiven || result.net.passwordGiven || result.net.portMappingGiven ||
            result.keyboardPlayers != -1 || result.match || result.bots != -1 || !result.botLevels.empty())
            return answer(Action::Refuse, ": " + shown + " cannot be combined with another option");
        result.action = asked;
    }
    // Checked after the loop because a network option may come before the --host or --join it
    // belongs to.
    std::string error;
    if (!result.net.check(&error)) return answer(Action::Refuse, ": " + error);
    // "--bots 0" passes for a guest since it brings nobody, while any --bot-level is refused.
    if (result.net.join && (result.bots > 0 || !result.botLevels.empty()))
        return answer(Action::Refuse, ": computer players play from the host: a guest cannot bring them");
    if (result.match && result.net.join)
        return answer(Action::Refuse, ": '--match' is the host's choice: a guest plays the host's mode");
    switch (result.action) {
        case Action::ShowVersion:
            // The two literals are joined at compile time, so GLIMMERHULL_VERSION must be defined
            // as a string literal.
            return answer(Action::ShowVersion, " " GLIMMERHULL_VERSION);
        case Action::ShowHelp: {
            // Built without answer(), which would put the program name in front of "usage:".
            CommandLine help;
            help.action = Action::ShowHelp;
            help.line = helpText();
            return help;
        }
        default:
            // Only Play gets here, since each refusal has already returned.
            return result;
    }
}
