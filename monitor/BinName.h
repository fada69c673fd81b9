#pragma once

#include <QString>

// What the user's system calls the place deleted items wait in, as it reads
// inside a sentence: "trash" on the Linux desktop, "Recycle Bin" on Windows.
// Texts that name it say "the %1" or "The %1".
QString BinName();
