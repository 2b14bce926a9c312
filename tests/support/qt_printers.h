#pragma once

#include <QRectF>
#include <QString>

#include <ostream>

// Lets failed expectations show texts instead of their bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QRectF &rect, std::ostream *out)
{
    *out << "QRectF(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", "
         << rect.height() << ')';
}
