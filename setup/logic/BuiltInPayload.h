#pragma once

#include "setup/logic/PayloadLayout.h"

namespace dorvant {

// The layout that the packing step wrote into this installer's reserved block; all zero in
// an installer that carries no payload.
PayloadLayout BuiltInPayloadLayout();

// The file that holds the payload: the `setup` that the stub ran this image from (it says so
// in DORVANT_SETUP_FILE), else this program's own file.
QString InstallerFile();

// The editor's icon built into the installer as a resource; empty when it has none.
QString BuiltInIconFile();

} // namespace dorvant
