/*
 * Finds where each line of a long text breaks on a worker and paints only the lines an update
 * touches, with selection and copying on top. relayout() decides whether the lines on hand, or
 * those being found, still fit the widget's width and font; if not, startLayout() cancels the run
 * under way and starts layOut(), whose result replaces m_layout. Painting and hit testing both
 * rebuild a line through ShownLine, so they agree on where each character sits. The selection is
 * two offsets into the text rather than into its lines, so it survives a change of width.
 */
#include "app/native_account/screens/native_account_document_text.h"

#include "toolkit/foundation/background_task.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// Until the first layout is in, the text's room on the screen.
constexpr int kPlaceholderLines = 3;

// One line of the text on its own, unwrapped, as it was broken: for
// painting and for finding offsets in it.
struct ShownLine
{
    // The text passed in was already broken at the layout's width, so wrapping is off to keep it
    // from being broken a second time.
    ShownLine(const QString &text, const QFont &font)
        : layout(text, font)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        // Setting the width is what lays the line out; 1e6 only has to be wider than the line.
        if (line.isValid())
            line.setLineWidth(1e6);
        layout.endLayout();
    }

    // `line` refers into `layout` and is good only while that lives, so the two stay together.
    QTextLayout layout;
    QTextLine line;
};

} // namespace

// Goes through the text one "\n" paragraph at a time and records offsets, never copies of the
// text. With room enough, "ab\n\ncd" gives {0, 2}, {3, 0} and {4, 2}: the newlines belong to no
// line, and an empty paragraph still takes one.
std::optional<NativeAccountTextLayout>
NativeAccountTextLayout::lay(const QString &text, const QFont &font, int width, Progress *progress)
{
    NativeAccountTextLayout result;
    result.width = width;
    result.font = font;
    const QFontMetricsF metrics(font);
    result.lineHeight = std::ceil(metrics.height() * kLineSpacing);
    result.ascent = metrics.ascent();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Wraps at 1 or more, while result.width keeps the width asked for, which is what callers
    // compare with the widget's.
    const qreal lineWidth = std::max(1, width);
    // With <= an empty text still gets one line, and a text ending in a newline gets an empty last
    // one: "a\n" gives {0, 1} and {2, 0}.
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (end == start) {
            result.lines.append({start, 0});
        } else {
            QTextLayout paragraph(text.mid(start, end - start), font);
            paragraph.setTextOption(option);
            paragraph.beginLayout();
            for (QTextLine line = paragraph.createLine(); line.isValid();
                 line = paragraph.createLine()) {
                // The width has to be set before textLength() is read, as it decides where the
                // line breaks.
                line.setLineWidth(lineWidth);
                // textStart() counts from the paragraph's start: a line at 10 in a paragraph
                // starting at 200 is stored as 210.
                result.lines.append({start + line.textStart(), line.textLength()});
            }
            paragraph.endLayout();
        }
        // Looked at once a paragraph, so a cancelled run still finishes the paragraph it is in.
        // Relaxed order is enough, as neither atomic guards other data.
        if (progress) {
            progress->done.store(end, std::memory_order_relaxed);
            if (progress->cancelled.load(std::memory_order_relaxed))
                return std::nullopt;
        }
        start = end + 1;
    }
    return result;
}

// No layout starts here; the first resize event brings the width it needs.
NativeAccountDocumentText::NativeAccountDocumentText(QString text, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    setObjectName(QStringLiteral("native-account-document-text"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_progressTick.setInterval(100ms);
    connect(&m_progressTick, &QTimer::timeout, this, [this] { update(); });
}

NativeAccountDocumentText::~NativeAccountDocumentText()
{
    // Only asks the worker to stop. It reads its own copy of the text and shares ownership of the
    // progress, so it can outlast the widget.
    cancelLayout();
}

bool NativeAccountDocumentText::laidOut() const
{
    return m_layout && m_layout->width == width() && m_layout->font == font() && !m_running;
}

int NativeAccountDocumentText::heightForWidth(int width) const
{
    if (!m_layout)
        return int(std::ceil(QFontMetricsF(font()).height() * NativeAccountTextLayout::kLineSpacing
                             * kPlaceholderLines));
    // Until the lines for `width` are known, the text reflows about in
    // proportion.
    const qreal height = m_layout->height();
    // Also keeps a width of zero out of the division below. Otherwise a text 1000 high at width
    // 600 is taken to be 2000 high at width 300.
    if (width <= 0 || width == m_layout->width)
        return int(std::ceil(height));
    return int(std::ceil(height * m_layout->width / width));
}

QSize NativeAccountDocumentText::sizeHint() const
{
    // At least 200, so that a tiny width does not turn into a very tall hint.
    const int shownWidth = std::max(width(), 200);
    return {shownWidth, heightForWidth(shownWidth)};
}

QString NativeAccountDocumentText::selectedText() const
{
    // A backward drag leaves the cursor before the anchor, so the two are put in order first.
    const qsizetype from = std::min(m_anchor, m_cursor);
    const qsizetype to = std::max(m_anchor, m_cursor);
    return m_text.mid(from, to - from);
}

void NativeAccountDocumentText::selectAll()
{
    m_anchor = 0;
    m_cursor = m_text.size();
    update();
}

void NativeAccountDocumentText::copy() const
{
    const QString selected = selectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

void NativeAccountDocumentText::relayout()
{
    if (width() <= 0)
        return;
    // A run under way is judged by its own width and font, not by the old lines, so a second call
    // for the same size does not start it over.
    const bool current = m_running
        ? m_runningWidth == width() && m_runningFont == font()
        : m_layout && m_layout->width == width() && m_layout->font == font();
    if (!current)
        startLayout();
}

void NativeAccountDocumentText::cancelLayout()
{
    if (m_running)
        m_running->cancelled = true;
    m_running.reset();
    m_runningWidth = -1;
    m_progressTick.stop();
}

void NativeAccountDocumentText::startLayout()
{
    // Has to come first: it resets the running width and the timer, which are set again below.
    cancelLayout();
    m_running = std::make_shared<NativeAccountTextLayout::Progress>();
    m_runningWidth = width();
    m_runningFont = font();
    // The timer repaints the percentage, which shows only while there are no lines at all; later
    // runs leave the old lines on show.
    if (!m_layout)
        m_progressTick.start();
    layOut(m_running, ++m_generation);
}

QCoro::Task<void>
NativeAccountDocumentText::layOut(std::shared_ptr<NativeAccountTextLayout::Progress> progress,
                                  quint64 generation)
{
    // The widget can be deleted during the wait below, so no member may be touched after it until
    // `self` has been checked.
    QPointer<NativeAccountDocumentText> self(this);
    QCoro::Task<std::optional<NativeAccountTextLayout>> laying = runInBackground(
        backgroundWorkers(),
        [text = m_text, font = m_runningFont, width = m_runningWidth, progress] {
            return NativeAccountTextLayout::lay(text, font, width, progress.get());
        });
    std::optional<NativeAccountTextLayout> laid = co_await std::move(laying);
    // Gone, or another width or font since: dropped.
    if (!self || generation != m_generation || !laid)
        co_return;
    m_layout = std::move(laid);
    // Cleared before the signal and the relayout() below: laidOut() is false while a run is set,
    // and relayout() would compare with the finished run instead of the new lines.
    m_running.reset();
    m_runningWidth = -1;
    m_progressTick.stop();
    // The height was an estimate until now, so the parent layout has to ask again.
    updateGeometry();
    update();
    Q_EMIT laidOutChanged();
    // The width or the font may have moved on while the lines were found.
    relayout();
}

void NativeAccountDocumentText::resizeEvent(QResizeEvent *)
{
    relayout();
}

void NativeAccountDocumentText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Lines found with another font no longer hold; the old ones show until
    // the new ones are in.
    if (event->type() == QEvent::FontChange)
        relayout();
}

void NativeAccountDocumentText::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    if (!m_layout) {
        // `done` is the offset reached in the text, so dividing by the text's size gives the
        // share; an empty text would divide by zero.
        const qreal share = m_text.isEmpty() || !m_running
            ? 0
            : double(m_running->done.load()) / double(m_text.size());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop,
                         tr("Preparing the text… %1%").arg(qRound(share * 100)));
        return;
    }
    const qreal lineHeight = m_layout->lineHeight;
    const qsizetype count = m_layout->lines.size();
    const QRect area = event->rect();
    const qsizetype first = std::clamp<qsizetype>(qsizetype(area.top() / lineHeight), 0, count);
    const qsizetype last
        = std::clamp<qsizetype>(qsizetype(area.bottom() / lineHeight) + 1, 0, count);
    for (qsizetype i = first; i < last; ++i)
        paintLine(painter, m_layout->lines.at(i), qreal(i) * lineHeight);
}

void NativeAccountDocumentText::paintLine(QPainter &painter,
                                          const NativeAccountTextLayout::Line &line,
                                          qreal top) const
{
    if (line.length == 0)
        return;
    ShownLine shown(m_text.mid(line.start, line.length), m_layout->font);
    QList<QTextLayout::FormatRange> selection;
    // Clips the selection to this line and makes it relative to the line's start: for a line at
    // 100 of length 40 and a selection from 120 to 300, the range starts at 20 and is 20 long.
    const qsizetype from = std::max(std::min(m_anchor, m_cursor), line.start);
    const qsizetype to = std::min(std::max(m_anchor, m_cursor), line.start + line.length);
    if (from < to) {
        QTextCharFormat format;
        format.setBackground(palette().color(QPalette::Highlight));
        format.setForeground(palette().color(QPalette::HighlightedText));
        selection.append({int(from - line.start), int(to - from), format});
    }
    // The line's own leading goes below it, as in a paragraph of the same
    // line height.
    shown.layout.draw(&painter, QPointF(0, top), selection);
}

// A point above the text gives 0 and one below the last line gives the end, so a drag out of the
// text selects up to that edge.
qsizetype NativeAccountDocumentText::offsetAt(QPointF point) const
{
    if (!m_layout || m_layout->lines.isEmpty())
        return 0;
    const qsizetype index = qsizetype(std::floor(point.y() / m_layout->lineHeight));
    if (index < 0)
        return 0;
    if (index >= m_layout->lines.size())
        return m_text.size();
    const NativeAccountTextLayout::Line &line = m_layout->lines.at(index);
    if (line.length == 0)
        return line.start;
    // Uses the layout's font rather than the widget's, since the old lines stay on show after a
    // font change until new ones are found.
    ShownLine shown(m_text.mid(line.start, line.length), m_layout->font);
    return line.start + shown.line.xToCursor(point.x());
}

void NativeAccountDocumentText::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_cursor = offsetAt(event->position());
    // With Shift held the anchor stays, so the click extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    m_selecting = true;
    update();
}

void NativeAccountDocumentText::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    m_cursor = offsetAt(event->position());
    update();
}

void NativeAccountDocumentText::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_selecting = false;
    QWidget::mouseReleaseEvent(event);
}

void NativeAccountDocumentText::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NativeAccountDocumentText::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to free itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(tr("Copy"), this, [this] { copy(); });
    copyAction->setEnabled(m_anchor != m_cursor);
    menu->addAction(tr("Select All"), this, [this] { selectAll(); });
    menu->popup(event->globalPos());
}
