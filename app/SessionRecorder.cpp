/*
 * Records one session at a time into a file named by its local start time. start() ends any
 * earlier record, thins out the folder, opens the new file and hooks recorder_ to the Director's
 * frame start; finish() takes the hook off before it closes the record. The callback captures
 * `this`, so it must not outlive this object, which is why the destructor calls finish().
 */
#include "app/SessionRecorder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/scene/Director.h"
#include "game/GameMode.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "game-";
constexpr const char* kSuffix = ".pads";

// Prefix and suffix take five characters each, so only a name longer than 10 has something between
// them.
bool isRecord(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.size() > 10 && name.rfind(kPrefix, 0) == 0 && name.compare(name.size() - 5, 5, kSuffix) == 0;
}

/// Deletes the oldest records in `folder` until `keep` remain.
void prune(const fs::path& folder, size_t keep) {
    std::error_code ec;
    std::vector<fs::path> records;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && isRecord(it->path())) records.push_back(it->path());
    if (records.size() <= keep) return;
    // The stamp in a name runs from the year down to the second, so sorting by name sorts by that
    // stamp.
    std::sort(records.begin(), records.end());
    // With 22 records and a `keep` of 19, i takes 0, 1 and 2, and the last 19 stay.
    for (size_t i = 0; i + keep < records.size(); ++i)
        fs::remove(records[i], ec);
}

}  // namespace

SessionRecorder::~SessionRecorder() {
    finish();
}

bool SessionRecorder::start(const std::string& folderName) {
    finish();
    const fs::path folder = fs::u8path(folderName);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot make the folder of game records: %s; the game is not recorded\n",
                     folderName.c_str(), ec.message().c_str());
        return false;
    }
    // One fewer than kKept, to leave room for the record about to be opened.
    prune(folder, kKept - 1);

    const std::time_t now = std::time(nullptr);
    std::tm local = {};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    // The two functions take their arguments in opposite order.
    localtime_r(&now, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    // Two games started in the same second get a counter after the time.
    fs::path path = folder / (std::string(kPrefix) + stamp + kSuffix);
    for (int n = 2; fs::exists(path, ec) && n < 100; ++n)
        path = folder / (std::string(kPrefix) + stamp + "-" + std::to_string(n) + kSuffix);

    if (!recorder_.open(path.u8string(), std::string("Glimmerhull game of ") + when +
                                             ": the pads as the game read them, frame by frame")) {
        return false;
    }
    // The mode of the game as it was set up: a guest's comes from the host.
    recorder_.nameModeWith([] { return GameMode::chosen().recordLine(); });
    cocos2d::Director::getInstance()->setFrameStartCallback([this](float dt) { recorder_.beginFrame(dt); });
    hooked_ = true;
    return true;
}

void SessionRecorder::finish() {
    // Set only once the callback is in place, so a repeated finish(), or one after a failed
    // start(), does not clear a callback this object did not set.
    if (hooked_) {
        if (cocos2d::Director* director = cocos2d::Director::peekInstance())
            director->setFrameStartCallback(nullptr);
        hooked_ = false;
    }
    recorder_.finish();
}
