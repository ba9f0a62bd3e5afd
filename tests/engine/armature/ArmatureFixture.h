#pragma once

// Fixtures for the armature tests: an offscreen view with a fresh ArmatureDataManager for every test,
// a temporary resource folder put first among the search paths (for small armature files and solid
// images written by the tests), and a way to draw nodes and count the draw calls.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/scene/Node.h"
#include "tests/support/OffscreenView.h"
#include "tests/support/ResourceFolder.h"

namespace armaturetest {

/// A temporary folder first among the resource folders for the life of the object.
/// The armature tests write their files into a resource folder of their own.
using ResourceFolder = testsupport::ResourceFolder;

class ArmatureTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Writes the small armature file "rig/rig.ExportJson" with its two images (see the .cpp).
    void writeRig();

    std::unique_ptr<ResourceFolder> folder;
};

/// The file the game loads for its asteroids.
constexpr const char* kGameFile = "animations/planetface/planetface.ExportJson";
/// The small armature file of writeRig().
constexpr const char* kRigFile = "rig/rig.ExportJson";

}  // namespace armaturetest
