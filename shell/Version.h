#pragma once
#include <QString>

// The program's version as the build names it (major.minor), e.g. "0.8".
QString AppVersion();
// "Zorvane" and the version: the program's part of window titles and message boxes.
QString AppTitle();
