#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace cocos2d {

/// Finds and reads the game's resource files.
///
/// Scope: a resource path is relative to the game's resource folder, looked for first in `Resources/`
/// next to the executable, then in an install's `../share/glimmerhull/` seen from the executable's
/// folder, then (in a developer's build only) in the source tree. Paths are UTF-8 on every system.
/// Reading returns the bytes or reports failure. The one place written to is the user's own folder
/// (getWritablePath). Names that one resource file gives for another go through resolveRelative, which keeps
/// them inside the resource folder.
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

    /// The path of `name`, a file that the file `baseFile` names (an image of a particle or armature
    /// file), joined to the folder of `baseFile`. Backslashes count as folder separators; "." and
    /// empty components are dropped and ".." goes up one folder. The resource folder is the root of the
    /// resource paths when `baseFile` is a resource path, the search path that holds it when `baseFile`
    /// is absolute, else `baseFile`'s own folder. Returns an empty string, with one short reason in
    /// `error` (no file name), when `name` is empty, holds a NUL byte or another control character, is
    /// absolute ("/x", "\\x", "C:x"), names a folder, or its ".." climbs out of the resource folder. Nothing
    /// is looked up on disk: whether the file exists is for the caller to find out.
    std::string resolveRelative(const std::string& baseFile, const std::string& name,
                                std::string* error) const;
    /// The user's own folder for what the game keeps between runs (settings, records): SDL's pref path
    /// for `appName`, created when missing, ending in a folder separator; in a portable copy (see
    /// portableFolder) the program's own folder instead. Empty, with one line on standard error, when
    /// the system gives none.
    static std::string getWritablePath(const std::string& appName);
    /// `programFolder` (the executable's folder, ending in a separator) when it holds a file named
    /// portable.txt, else an empty string: a copy unpacked onto a stick with that file beside it keeps
    /// its settings and records with it, and leaves nothing in the user's folders.
    static std::string portableFolder(const std::string& programFolder);
    /// std::fopen of a UTF-8 path, on every system (Windows' narrow fopen reads the ANSI code page).
    static std::FILE* openFile(const std::string& path, const char* mode);
    /// `text` with every control character (newlines, NUL...) shown as '?', so that a message quoting
    /// names read from a file stays one line.
    static std::string printable(const std::string& text);
    /// True for a path from the root: one starting with a slash or a backslash (so also a network path
    /// such as \\server\share), and on Windows a drive letter, a colon and a slash or backslash. A drive
    /// letter and colon alone ("C:x", relative to that drive's current folder) is not absolute.
    static bool isAbsolutePath(const std::string& path);

private:
    FileUtils();
    std::vector<std::string> _searchPaths;
};

}  // namespace cocos2d
