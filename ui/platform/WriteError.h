#pragma once

#include <QString>

// Why a file could not be written, in the windows' language, from the system's error number
// (as CAtomicFile::ErrorCode gives it): the writer's own text is English.
QString WriteErrorText(int code);
