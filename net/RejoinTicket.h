#pragma once

// A guest's ticket back into a game: the secret the host gave it at the start (and anew each time it
// joins again), kept in a file of its own so that the machine can prove it is the one that left even
// after its program was ended. The file is named after the host's address and port and the machine's
// name, holds the secret in hexadecimal, is readable by its owner alone where the system allows it, and is
// removed once the game is over. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class RejoinTicket {
public:
    /// The ticket for the game at `address`:`port` as machine `name`, in folder `dir` (none when empty).
    RejoinTicket(const std::string& dir, const std::string& address, uint16_t port, const std::string& name);

    /// The secret kept, or empty when there is none (or the file is broken).
    std::vector<uint8_t> read() const;
    /// Keeps `secret`; false when the file cannot be written.
    bool write(const std::vector<uint8_t>& secret) const;
    void remove() const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
