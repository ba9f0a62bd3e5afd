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
/// loads the images it names, relative to the file, into the Director's texture cache when a view
/// exists (else the armatures load them when made). A file that cannot be read or parsed, or that
/// names an image that does not exist, is reported with one line on standard error naming it, and none
/// of its armatures is added. An armature defined again by a later file replaces the earlier one for
/// armatures made from then on. Not covered: binary exports, texture atlases (see ArmatureFileReader),
/// asynchronous loading, removing files.
class ArmatureDataManager {
public:
    static ArmatureDataManager* getInstance();
    /// Drops every loaded armature; armatures alive keep the data they were made from.
    static void destroyInstance();

    /// Parses `configFilePath` (a resource path); false when it cannot be read or parsed.
    bool addArmatureFileInfo(const std::string& configFilePath);
    /// The armature called `name`, or null.
    const ArmatureData* getArmatureData(const std::string& name) const;
    /// The armature called `name` with shared ownership (what an Armature keeps), or null.
    std::shared_ptr<const ArmatureData> findArmatureData(const std::string& name) const;

private:
    ArmatureDataManager();
    ~ArmatureDataManager();

    std::set<std::string> _loadedFiles;
    std::map<std::string, std::shared_ptr<ArmatureData>> _armatures;
};

}  // namespace cocos2d
