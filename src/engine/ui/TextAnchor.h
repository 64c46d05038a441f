#pragma once
// TextAnchor lives with the text layout, which places lines by it.
#include "engine/text/TextAnchor.h"
