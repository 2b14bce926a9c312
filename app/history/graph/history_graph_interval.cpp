/*
 * Turns graph interval bounds into text and back, checks a typed pair against the loaded history
 * and wraps both in a small dialog. The constructor fills the two fields through the formatter.
 * Applying sends their text through the parser and then the interval check, which yields either a
 * window or a message. A message is shown and leaves the dialog open; a window is stored as the
 * answer and then the dialog is accepted.
 */
#include "app/history/graph/history_graph_interval.h"

#include "app/history/panels/history_panel_formats.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using std::chrono::microseconds;

QString historyGraphIntervalText(HistoryInstant instant)
{
    const qint64 fraction = instant.time_since_epoch().count() % 1'000'000;
    QString text = historyPanelDateTime(instant);
    if (fraction == 0)
        return text;
    // Six padded digits keep the leading zeros: 50000 microseconds gives 050000 and, once the
    // trailing zeros go, .05. Before 1970 the remainder is negative, so it is first lifted into
    // range: -250000 becomes 750000, shown as .75. The chopping loop stops at a digit because a
    // zero fraction has already returned.
    QString digits = u"%1"_s.arg((fraction + 1'000'000) % 1'000'000, 6, 10, QChar(u'0'));
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return text + u'.' + digits;
}

std::optional<HistoryInstant> historyGraphIntervalTime(const QString &text)
{
    // The fraction is nested in the optional seconds group, so 10:30 and 10:30:15.5 match but
    // 10:30.5 does not.
    static const QRegularExpression format(
        uR"(^(\d{1,2})/(\d{1,2})/(\d{4})\s+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?$)"_s);
    const QRegularExpressionMatch match = format.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int year = match.captured(3).toInt();
    const int hours = match.captured(4).toInt();
    const int minutes = match.captured(5).toInt();
    const int seconds = match.hasCaptured(6) ? match.captured(6).toInt() : 0;
    // Padding on the right gives each typed digit its decimal place: .5 becomes 500000
    // microseconds and .05 becomes 050000, or 50000.
    const qint64 micro
        = match.hasCaptured(7) ? match.captured(7).leftJustified(6, u'0').toLongLong() : 0;
    const QDateTime built(QDate(year, month, day), QTime(hours, minutes, seconds), Qt::LocalTime);
    // Validity alone is not enough, because QDateTime replaces an invalid time with midnight and
    // may move a time that falls in a daylight-saving gap. Comparing the parts with what was typed
    // catches both: hour 24 comes back as hour 0 and is refused.
    if (!built.isValid() || built.date() != QDate(year, month, day) || built.time().hour() != hours
        || built.time().minute() != minutes || built.time().second() != seconds)
        return std::nullopt;
    // The date and time hold whole seconds, so the typed fraction is added separately, also before
    // 1970: one second before the epoch plus .75 gives -250000.
    return HistoryInstant(microseconds(built.toMSecsSinceEpoch() * 1000 + micro));
}

std::variant<AssetHistoryWindow, QString> historyGraphInterval(const QString &fromText,
                                                               const QString &toText,
                                                               const AssetHistoryWindow &loaded,
                                                               qint64 minimumSpanMicroseconds)
{
    const std::optional<HistoryInstant> from = historyGraphIntervalTime(fromText);
    const std::optional<HistoryInstant> to = historyGraphIntervalTime(toText);
    if (!from || !to)
        return u"Use DD/MM/YYYY HH:mm:ss in your local time."_s;
    // The order is tested apart from the span, so an empty interval is refused even when the
    // minimum span is zero.
    if (!(*to > *from) || (*to - *from).count() < minimumSpanMicroseconds) {
        // Whole numbers get a decimal part for the message: 1000000 microseconds reads 1.0, while
        // 250000 reads 0.25.
        QString seconds = QString::number(double(minimumSpanMicroseconds) / 1e6, 'g', 17);
        if (!seconds.contains(u'.') && !seconds.contains(u'e'))
            seconds += u".0"_s;
        return u"To must be after From, with an interval of at least "_s + seconds + u" seconds."_s;
    }
    // Both bounds may coincide with the loaded ones.
    if (*from < loaded.start() || *to > loaded.end())
        return u"Choose an interval within the loaded history range."_s;
    return AssetHistoryWindow::range(*from, *to);
}

HistoryGraphIntervalDialog::HistoryGraphIntervalDialog(const AssetHistoryWindow &window,
                                                       const AssetHistoryWindow &fullWindow,
                                                       qint64 minimumSpanMicroseconds,
                                                       QWidget *parent)
    : QDialog(parent)
    , m_full(fullWindow)
    , m_minimumSpan(minimumSpanMicroseconds)
{
    setWindowTitle(u"Set graph interval"_s);
    setObjectName(u"history-chart-interval-dialog"_s);
    auto *column = new QVBoxLayout(this);
    auto *loaded = new QLabel(u"Loaded: "_s + historyPanelDateTime(fullWindow.start()) + u" – "_s
                                  + historyPanelDateTime(fullWindow.end()) + u" (local time)"_s,
                              this);
    loaded->setTextFormat(Qt::PlainText);
    loaded->setWordWrap(true);
    column->addWidget(loaded);
    // Adds a caption and an edit to the column, so the order of the calls is the order on screen.
    const auto field = [&](const QString &title, const QString &key, HistoryInstant at) {
        column->addWidget(new QLabel(title, this));
        auto *edit = new QLineEdit(historyGraphIntervalText(at), this);
        edit->setObjectName(key);
        edit->setPlaceholderText(u"DD/MM/YYYY HH:mm:ss"_s);
        column->addWidget(edit);
        return edit;
    };
    m_from = field(u"From"_s, u"history-chart-interval-from"_s, window.start());
    m_to = field(u"To"_s, u"history-chart-interval-to"_s, window.end());
    connect(m_from, &QLineEdit::returnPressed, m_to, qOverload<>(&QWidget::setFocus));
    connect(m_to, &QLineEdit::returnPressed, this, &HistoryGraphIntervalDialog::apply);
    m_error = new QLabel(this);
    m_error->setObjectName(u"history-chart-interval-error"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, QColor(0xD3, 0x2F, 0x2F));
    m_error->setPalette(palette);
    m_error->hide();
    column->addWidget(m_error);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton *applyButton = buttons->addButton(u"Apply"_s, QDialogButtonBox::ApplyRole);
    applyButton->setObjectName(u"history-chart-interval-apply"_s);
    applyButton->setAutoDefault(false);
    // An ApplyRole button does not make the box emit accepted, so its click is connected directly;
    // Cancel arrives through rejected.
    connect(applyButton, &QPushButton::clicked, this, &HistoryGraphIntervalDialog::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    setMinimumWidth(420);
}

void HistoryGraphIntervalDialog::apply()
{
    auto answer = historyGraphInterval(m_from->text(), m_to->text(), m_full, m_minimumSpan);
    if (const QString *error = std::get_if<QString>(&answer)) {
        m_error->setText(*error);
        m_error->show();
        return;
    }
    // Stored before accept(), so whoever reacts to the acceptance already finds the window.
    m_answer = std::get<AssetHistoryWindow>(answer);
    accept();
}
