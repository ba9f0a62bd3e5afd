/*
 * Keeps one game's rejoin secret on disk as a line of hexadecimal. The constructor settles the
 * path; with no folder it stays empty, and then reading gives nothing, writing fails and removing
 * does nothing. What write() puts down, read() turns back into the same kNetTokenBytes bytes.
 */
#include "net/RejoinTicket.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "net/NetMessage.h"

namespace {

// Anything but ASCII letters, digits and dots becomes '_', separators included, so the text stays
// within one file name: "fe80::1" gives "fe80__1".
std::string fileSafe(const std::string& text) {
    std::string out;
    for (char c : text)
        out +=
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ? c : '_';
    return out;
}

}  // namespace

RejoinTicket::RejoinTicket(const std::string& dir, const std::string& address, uint16_t port,
                           const std::string& name) {
    if (dir.empty()) return;
    const bool slash = dir.back() == '/' || dir.back() == '\\';
    path_ = dir + (slash ? "" : "/") + "rejoin-" + fileSafe(address) + "-" + std::to_string(port) + "-" +
            fileSafe(name) + ".txt";
}

std::vector<uint8_t> RejoinTicket::read() const {
    if (path_.empty()) return {};
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return {};
    char text[2 * kNetTokenBytes + 2] = {};
    const size_t got = std::fread(text, 1, sizeof text, f);
    std::fclose(f);
    // A file cut short, with fewer than two digits for each byte, counts as no ticket.
    if (got < 2 * kNetTokenBytes) return {};
    std::vector<uint8_t> secret;
    for (size_t i = 0; i < kNetTokenBytes; ++i) {
        unsigned byte = 0;
        if (std::sscanf(text + 2 * i, "%2x", &byte) != 1) return {};
        secret.push_back(static_cast<uint8_t>(byte));
    }
    return secret;
}

bool RejoinTicket::write(const std::vector<uint8_t>& secret) const {
    if (path_.empty() || secret.size() != kNetTokenBytes) return false;
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) return false;
    // The file is still empty here: its permissions are narrowed before any digit of the secret is
    // in it.
    std::error_code ignored;  // a system without owners' permissions keeps its own
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ignored);
    bool ok = true;
    for (uint8_t b : secret)
        ok = ok && std::fprintf(f, "%02x", b) == 2;
    ok = std::fputc('\n', f) != EOF && ok;
    // fclose comes first so that the file is closed whatever failed before; its own failure to
    // write out the last bytes counts too.
    return std::fclose(f) == 0 && ok;
}

void RejoinTicket::remove() const {
    if (!path_.empty()) std::remove(path_.c_str());
}
