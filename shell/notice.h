#pragma once
#include <QString>

namespace zorva::shell {

// The suite's copyright notice, as the utility windows show it.
inline const QString CopyrightNotice = QStringLiteral("Copyright \u00A9 2002 Zorva Software. All rights reserved.");

} // namespace zorva::shell
