#pragma once

#include "setup/logic/PayloadLayout.h"

namespace dorvant {

// The layout that the packing step wrote into this installer's reserved block; all zero in
// an installer that carries no payload.
PayloadLayout BuiltInPayloadLayout();

} // namespace dorvant
