#pragma once

#include <QString>

namespace dorvant {

// The welcome text of page 1 and the terms of page 2.
QString WelcomeText();
QString TermsText();

} // namespace dorvant
