#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cocos2d {

/// A player's choices kept between runs: named values in one small text file, one `key=value` a line.
///
/// Scope: true/false values, and text values read as they stand; the file is read by load() and written
/// whole by every set (the choices are few and rare). A file that cannot be read counts as empty; one that
/// cannot be written costs one line on standard error and the choice is kept for this run only. Without a
/// file nothing is read or written. Not covered: numbers, setting text values, several files.
class UserDefault {
public:
    static UserDefault* getInstance();
    /// Forgets every value and the file.
    static void destroyInstance();

    /// Makes `path` (UTF-8) the file and reads the values it holds.
    void load(const std::string& path);
    const std::string& path() const { return _path; }

    bool getBoolForKey(const std::string& key, bool defaultValue) const;
    /// The text after `key=` on the key's last line, or `defaultValue` when there is none.
    std::string getStringForKey(const std::string& key, const std::string& defaultValue) const;
    /// Sets the value and writes the file.
    void setBoolForKey(const std::string& key, bool value);

private:
    UserDefault() = default;
    bool flush() const;

    std::string _path;
    std::vector<std::pair<std::string, std::string>> _values;
};

}  // namespace cocos2d
