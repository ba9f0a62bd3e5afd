/*
 * Reads the networked-play options one at a time, checks them as a set and turns them into a
 * LockstepConfig. A caller walks its arguments with take(), which moves the index over the values
 * it uses, then calls check() once, since options may come in any order and conflicts show only at
 * the end. config() copies the fields without checking them again. The `...Given` flags record
 * that an option was typed, which its value alone cannot tell when it equals the default.
 */
#include "app/NetPlayArgs.h"

#include <cstdlib>

#include "engine/platform/FileUtils.h"

namespace {

bool digits(const std::string& text) {
    // Five digits are enough for a port and keep the later conversions far from overflow. Signs
    // and spaces are refused too.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool parsePort(const std::string& text, uint16_t* port, long lowest = 1) {
    if (!digits(text)) return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // 65536 to 99999 get past the digit check and are stopped here, before the cast to 16 bits
    // would wrap them. `lowest` is 0 only for --host, where 0 asks for any free port.
    if (value < lowest || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

std::string quoted(const std::string& text) {
    return "'" + cocos2d::FileUtils::printable(text) + "'";
}

}  // namespace

// On Yes, `i` rests on the last argument used, so the caller's own step moves on to the next
// option. NotMine leaves `i` and the fields unchanged.
NetPlayArgs::Taken NetPlayArgs::take(const std::vector<std::string>& args, size_t* i, std::string* error) {
    const std::string& option = args[*i];
    const bool hasValue = *i + 1 < args.size();
    const std::string value = hasValue ? args[*i + 1] : std::string();
    if (option == "--host") {
        host = true;
        // The port is optional: a following number is it.
        if (hasValue && !value.empty() && value[0] != '-') {
            // Any following word without a leading dash is taken as the port, so `--host abc` is
            // an error and not a bare --host.
            if (!parsePort(value, &port, 0)) {
                *error = "--host wants a UDP port 0..65535 (0: any free one), not " + quoted(value);
                return Taken::Bad;
            }
            ++*i;
        }
        return Taken::Yes;
    }
    if (option == "--join") {
        // An empty argument is not the same as none: it goes on and is refused below for lacking a
        // host.
        join = true;
        // Without an address (nothing follows, or another option does): the game found on this network.
        if (!hasValue || (!value.empty() && value[0] == '-')) return Taken::Yes;
        ++*i;
        // For `myhost:4000` the colon is at 6, giving the address `myhost` and the port text
        // `4000`. A second colon is refused, so an IPv6 address cannot be given. Without a colon,
        // substr takes the whole text and `port` keeps its value; `myhost:` fails because its port
        // text is empty.
        const size_t colon = value.find(':');
        if (colon != std::string::npos && value.find(':', colon + 1) != std::string::npos) {
            *error = "--join wants HOST[:PORT] with an IPv4 address or a name, not " + quoted(value);
            return Taken::Bad;
        }
        address = value.substr(0, colon);
        if (address.empty()) {
            *error = "--join wants a host before the port, not " + quoted(value);
            return Taken::Bad;
        }
        if (colon != std::string::npos && !parsePort(value.substr(colon + 1), &port)) {
            *error = "--join wants a UDP port 1..65535 after the colon, not " + quoted(value);
            return Taken::Bad;
        }
        return Taken::Yes;
    }
    if (option == "--no-port-mapping") {
        portMapping = false;
        portMappingGiven = true;
        return Taken::Yes;
    }
    if (option == "--delay") {
        if (value == "auto") {
            // A missing value reads as empty text, so it cannot match `auto` and falls to the
            // error branch.
            inputDelay = LockstepConfig::kAutoDelay;
        } else if (!hasValue || !digits(value) || std::atoi(value.c_str()) > LockstepConfig::kMaxInputDelay) {
            *error = "--delay wants auto or an input delay of 0.." +
                     std::to_string(LockstepConfig::kMaxInputDelay) + " frames, not " +
                     (hasValue ? quoted(value) : std::string("nothing"));
            return Taken::Bad;
        } else {
            inputDelay = std::atoi(value.c_str());
        }
        delayGiven = true;
        ++*i;
        return Taken::Yes;
    }
    if (option == "--password") {
        // Whatever it is, it is not shown: not even in the line that refuses it.
        if (!hasValue || value.empty() || value.size() > kMaxPassword) {
            *error = "--password wants a password of 1.." + std::to_string(kMaxPassword) + " bytes";
            return Taken::Bad;
        }
        password = value;
        passwordGiven = true;
        ++*i;
        return Taken::Yes;
    }
    if (option == "--name") {
        bool printable = hasValue && !value.empty() && value.size() <= kNetMaxName;
        // Bytes of 0x80 and above fail whether char is signed (negative) or unsigned (over 0x7e),
        // so only printable ASCII passes.
        for (char c : value)
            printable = printable && c >= 0x20 && c <= 0x7e;
        if (!printable) {
            // A long name is shown by its start and its length, not whole.
            const std::string shown = value.size() > kNetMaxName + 4
                                          ? quoted(value.substr(0, kNetMaxName)) + "... (" +
                                                std::to_string(value.size()) + " bytes)"
                                          : quoted(value);
            *error = "--name wants 1.." + std::to_string(kNetMaxName) + " printable characters, not " +
                     (hasValue ? shown : std::string("nothing"));
            return Taken::Bad;
        }
        name = value;
        nameGiven = true;
        ++*i;
        return Taken::Yes;
    }
    return Taken::NotMine;
}

bool NetPlayArgs::check(std::string* error) const {
    if (host && join) {
        *error = "--host and --join cannot be used together";
        return false;
    }
    if (portMappingGiven && !host) {
        *error = "--no-port-mapping needs --host";
        return false;
    }
    // The message names one option even when several were given, in the order delay, name,
    // password.
    if (!networked() && (delayGiven || nameGiven || passwordGiven)) {
        *error = std::string(delayGiven  ? "--delay"
                             : nameGiven ? "--name"
                                         : "--password") +
                 " needs --host or --join";
        return false;
    }
    return true;
}

LockstepConfig NetPlayArgs::config(const std::string& version) const {
    LockstepConfig c;
    c.host = host;
    c.address = address;
    c.port = port;
    c.inputDelay = inputDelay;
    c.password = password;
    // The name is empty here only when --name was not given, since take() refuses an empty one.
    c.name = name.empty() ? (host ? "host" : "guest") : name;
    c.version = version;
    return c;
}
