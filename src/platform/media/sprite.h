// Sprites live beside the pictures they cut from; this header is kept for callers that only
// think in sprites.
#pragma once

#include "platform/media/image.h"
