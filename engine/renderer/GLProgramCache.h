#pragma once

#include <map>
#include <string>
#include <string_view>

namespace cocos2d {

class GLProgram;

/// The engine's shader programs by name; owns one reference to each.
///
/// Scope: a handful of programs, looked up by name every time something is drawn; the lookup builds no
/// string, so drawing allocates nothing. Not covered: loading programs from files.
class GLProgramCache {
public:
    static GLProgramCache* getInstance();
    /// Releases every program; the next getInstance() starts empty.
    static void destroyInstance();

    /// Compiles the built-in programs (needs a current GL context); called when the view is set.
    void loadDefaultGLPrograms();
    /// The program stored under `key`, or null.
    GLProgram* getGLProgram(std::string_view key) const;
    /// Stores `program` (retained) under `key`, replacing any earlier one.
    void addGLProgram(GLProgram* program, const std::string& key);

private:
    GLProgramCache() = default;
    ~GLProgramCache();
    /// Ordered with a transparent comparison, so that a name given as characters is found as it is.
    std::map<std::string, GLProgram*, std::less<>> _programs;
};

}  // namespace cocos2d
