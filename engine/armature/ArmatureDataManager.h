#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

namespace cocos2d {

struct ArmatureData;

/// The skeletal armatures and animations read from exported armature files (`.ExportJson`).
///
/// Scope: one manager for the process. Adding a file parses it once (adding it again does nothing) and
/// loads the images it names, relative to the file. A file that cannot be read or parsed is reported
/// with one line on standard error naming it. Not covered: binary exports, plist atlases of other
/// formats, asynchronous loading.
class ArmatureDataManager {
public:
    static ArmatureDataManager* getInstance();
    static void destroyInstance();

    /// Parses `configFilePath` (a resource path); false when it cannot be read or parsed.
    bool addArmatureFileInfo(const std::string& configFilePath);
    /// The armature called `name`, or null.
    const ArmatureData* getArmatureData(const std::string& name) const;

private:
    ArmatureDataManager();
    ~ArmatureDataManager();

    std::set<std::string> _loadedFiles;
    std::map<std::string, std::shared_ptr<ArmatureData>> _armatures;
};

}  // namespace cocos2d
