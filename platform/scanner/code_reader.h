#pragma once

#include <QImage>
#include <QStringList>

// The texts of every code of every kind the decoder knows in `image`, in the
// order it reads them; empty for a null image or one without codes.
QStringList readCodes(const QImage &image);
