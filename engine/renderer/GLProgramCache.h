#pragma once

#include <string>
#include <unordered_map>

namespace cocos2d {

class GLProgram;

/// The engine's shader programs by name; owns one reference to each.
class GLProgramCache {
public:
    static GLProgramCache* getInstance();
    /// Releases every program; the next getInstance() starts empty.
    static void destroyInstance();

    /// Compiles the built-in programs (needs a current GL context); called when the view is set.
    void loadDefaultGLPrograms();
    /// The program stored under `key`, or null.
    GLProgram* getGLProgram(const std::string& key) const;
    /// Stores `program` (retained) under `key`, replacing any earlier one.
    void addGLProgram(GLProgram* program, const std::string& key);

private:
    GLProgramCache() = default;
    ~GLProgramCache();
    std::unordered_map<std::string, GLProgram*> _programs;
};

}  // namespace cocos2d
