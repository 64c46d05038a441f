#pragma once
// Rect moved to core so that graphics data (sprites, text layout) below the UI can use it.
#include "engine/core/Rect.h"
