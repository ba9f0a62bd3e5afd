#pragma once

// The one place the engine takes its OpenGL entry points from (libepoxy, desktop GL 2.1).
#include <epoxy/gl.h>
