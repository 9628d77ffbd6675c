#pragma once

#include <QString>

// First character upper-cased, the rest unchanged.
QString capitalizeFirst(const QString &text);
