#pragma once

// The texture tests write their images into a resource folder of their own.

#include "tests/support/ResourceFolder.h"

namespace texturetest {

using ImageFolder = testsupport::ResourceFolder;
using testsupport::Painter;
using testsupport::solid;

}  // namespace texturetest
