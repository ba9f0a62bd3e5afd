#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cocos2d {

struct ArmatureData;

/// The skeletal armatures and animations read from exported armature files (`.ExportJson`).
///
/// Scope: one manager for the process. Adding a file parses it once (adding it again does nothing),
/// reads the texture atlases it names ("config_file_path", with the images of "config_png_path") and
/// resolves each display to the frame of its name in the first atlas that has one, else to the image
/// file of its name beside the file. When a view exists the atlases go into the SpriteFrameCache and the
/// images into the Director's texture cache at once (else the armatures load them when made). A file
/// that cannot be read or parsed, an atlas that is broken or lies, or a display that is in no atlas and
/// has no image file is reported with one line on standard error naming it, and none of the file's
/// armatures is added. An armature defined again by a later file replaces the earlier one for armatures
/// made from then on. Not covered: binary exports, asynchronous loading, removing files.
class ArmatureDataManager {
public:
    static ArmatureDataManager* getInstance();
    /// Drops every loaded armature; armatures alive keep the data they were made from.
    static void destroyInstance();

    /// Parses `configFilePath` (a resource path); false when it cannot be read or parsed.
    bool addArmatureFileInfo(const std::string& configFilePath);
    /// Lets files whose displays are in no atlas and have no image file load all the same, each such
    /// display showing nothing, with one line on standard error for each (off by default: such a file
    /// is refused). For tools that show what they can of a file, such as an asset viewer.
    void setMissingDisplaysAllowed(bool allowed) { _missingDisplaysAllowed = allowed; }
    /// The armature called `name`, or null.
    const ArmatureData* getArmatureData(const std::string& name) const;
    /// The armature called `name` with shared ownership (what an Armature keeps), or null.
    std::shared_ptr<const ArmatureData> findArmatureData(const std::string& name) const;

private:
    ArmatureDataManager();
    /// Sets each display's atlas or checks its image file; false (reported) when one cannot be shown.
    bool resolveDisplays(const std::string& file, std::vector<ArmatureData>* armatures) const;
    ~ArmatureDataManager();

    bool _missingDisplaysAllowed = false;
    std::set<std::string> _loadedFiles;
    std::map<std::string, std::shared_ptr<ArmatureData>> _armatures;
};

}  // namespace cocos2d
