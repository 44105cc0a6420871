#pragma once
// The one place that includes the GL headers: OpenGL ES 3.0 on every platform. Only engine/render
// includes this file.
#include <GLES3/gl3.h>
