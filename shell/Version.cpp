/*
 * Builds the version and title strings from one build-time macro.
 */
#include "Version.h"

QString AppVersion() {
    return QStringLiteral(ZORVANE_VERSION);
}

QString AppTitle() {
    return QStringLiteral("Zorvane ") + AppVersion();
}
