#include "app/widgets/cv_clamped_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// Where the text would go without a bound, so that the label asks for a
// sensible width before it has one.
constexpr int kNaturalWidth = 240;

} // namespace

CVClampedLabel::CVClampedLabel(const QString &text, int lines, QWidget *parent)
    : QLabel(parent)
    , m_lines(std::max(1, lines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QStringList CVClampedLabel::shownLines(int width) const
{
    const QString full = text();
    const QFontMetrics metrics(font());
    const int room = std::max(1, width - contentsMargins().left() - contentsMargins().right());
    QTextLayout layout(full, font());
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < m_lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(room);
        const int end = line.textStart() + line.textLength();
        if (lines.size() == m_lines - 1 && end < full.size()) {
            lines.append(
                metrics.elidedText(full.mid(line.textStart()).simplified(), Qt::ElideRight, room));
            break;
        }
        lines.append(full.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int CVClampedLabel::heightForWidth(int width) const
{
    const int shown = std::max<qsizetype>(1, shownLines(width).size());
    return shown * QFontMetrics(font()).lineSpacing() + contentsMargins().top()
        + contentsMargins().bottom();
}

QSize CVClampedLabel::sizeHint() const
{
    const int natural = std::min(kNaturalWidth, QFontMetrics(font()).horizontalAdvance(text()) + 1);
    return {natural, heightForWidth(natural)};
}

QSize CVClampedLabel::minimumSizeHint() const
{
    // The height comes from heightForWidth() once the width is known.
    return {QFontMetrics(font()).averageCharWidth() * 4,
            QFontMetrics(font()).lineSpacing() + contentsMargins().top()
                + contentsMargins().bottom()};
}

void CVClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect();
    const int step = QFontMetrics(font()).lineSpacing();
    int top = area.top();
    for (const QString &line : shownLines(width())) {
        painter.drawText(QRect(area.left(), top, area.width(), step),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += step;
    }
}
