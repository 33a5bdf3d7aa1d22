#pragma once

namespace dorvant {

// The installer with its window: the wizard from page 1 until it ends.
int RunWizard(int argc, char** argv);

} // namespace dorvant
