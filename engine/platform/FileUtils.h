#pragma once

#include <string>
#include <vector>

namespace cocos2d {

/// Finds and reads the game's resource files.
///
/// Scope: a resource path is relative to the game's `Resources/` folder, looked for first next to the
/// executable, then in the source tree. Reading returns the bytes or reports failure; nothing is written.
class FileUtils {
public:
    static FileUtils* getInstance();

    /// The full path of the resource, or an empty string when no search path holds it.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    /// The whole file; false (and `out` empty) when it cannot be read.
    bool getContents(const std::string& filename, std::vector<unsigned char>* out) const;
    /// The whole file as text; empty when it cannot be read.
    std::string getStringFromFile(const std::string& filename) const;
    /// Folders searched in order (each ends in '/'); the defaults come first unless replaced.
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    /// Replaces the folders searched; a missing trailing '/' is added.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);

private:
    FileUtils();
    std::vector<std::string> _searchPaths;
};

}  // namespace cocos2d
