/*
 * Keeps settings as an ordered list of key and value pairs in memory, behind one shared object.
 * load() fills the list from a file and remembers its path, the getters scan the list, and a set
 * changes it and rewrites the whole file through flush(). Until load() gives a path, sets live in
 * memory alone.
 */
#include "engine/platform/UserDefault.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/platform/FileUtils.h"

namespace cocos2d {

namespace {
UserDefault* g_userDefault = nullptr;
}  // namespace

UserDefault* UserDefault::getInstance() {
    if (!g_userDefault) g_userDefault = new UserDefault();
    return g_userDefault;
}

void UserDefault::destroyInstance() {
    delete g_userDefault;
    g_userDefault = nullptr;
}

void UserDefault::load(const std::string& path) {
    // Kept even when the file does not open, so that the first set can create it.
    _path = path;
    _values.clear();
    std::FILE* file = FileUtils::openFile(path, "rb");
    if (!file) return;  // no choices made yet
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // The first '=' splits the line, so `name=a=b` gives the value `a=b`; `=x` has no key and
        // is dropped.
        const size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0) continue;  // not a value: ignored
        _values.emplace_back(text.substr(0, eq), text.substr(eq + 1));
    }
    std::fclose(file);
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    // Text other than true or false is passed over, so a later line of the same key can still
    // answer.
    for (const auto& value : _values) {
        if (value.first != key) continue;
        if (value.second == "true") return true;
        if (value.second == "false") return false;
    }
    return defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    const std::string* found = nullptr;
    for (const auto& value : _values)
        if (value.first == key) found = &value.second;
    return found ? *found : defaultValue;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    const std::string text = value ? "true" : "false";
    bool found = false;
    for (auto& entry : _values) {
        // Duplicates are all changed, so that both getters see the new value whichever line they
        // take.
        if (entry.first == key) {
            entry.second = text;
            found = true;
        }
    }
    if (!found) _values.emplace_back(key, text);
    flush();
}

bool UserDefault::flush() const {
    if (_path.empty()) return true;
    std::FILE* file = FileUtils::openFile(_path, "wb");
    bool written = file != nullptr;
    for (const auto& entry : _values)
        written = written && std::fprintf(file, "%s=%s\n", entry.first.c_str(), entry.second.c_str()) > 0;
    // Buffered text may be written out only here, so a failed close counts as a failed write.
    if (file && std::fclose(file) != 0) written = false;
    if (!written)
        std::fprintf(stderr, "%s: cannot keep the settings: %s\n", _path.c_str(), std::strerror(errno));
    return written;
}

}  // namespace cocos2d
