#pragma once

#include <QHash>
#include <QString>

// A roster's rows by persistent ID: the first row of each.
using RowIndex = QHash<QString, int>;

// What a lookup gives for an ID that holds no row.
inline constexpr int noRow = -1;
