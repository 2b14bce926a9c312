#pragma once

#include "app/prestart/checklist/prestart_rules.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class CVIconView;

// The confirmation after a checklist was saved on this device for upload:
// the outcome in its colour, what the operator must do now, and that it
// goes up when there is signal. "Done" runs `onDone`. Given `sent`, it asks
// every second whether the upload has gone through, and once it has says so
// instead: with signal the drain sends it at once.
class PrestartResultScreen : public QWidget
{
    Q_OBJECT

public:
    PrestartResultScreen(const CachedAsset &asset, PrestartOutcome outcome,
                         std::function<void()> onDone, std::function<bool()> sent,
                         QWidget *parent = nullptr);

    static QColor colourOf(PrestartOutcome outcome);
    static QString titleOf(PrestartOutcome outcome);
    static QString explanationOf(PrestartOutcome outcome);
    static QString uploadNoteOf(PrestartOutcome outcome);
    static QString sentNoteOf(PrestartOutcome outcome);

    bool showsSent() const { return m_sentShown; }

private:
    void checkSent();

    PrestartOutcome m_outcome;
    std::function<bool()> m_sent;
    bool m_sentShown = false;
    QTimer *m_poll = nullptr;
    QLabel *m_note = nullptr;
    CVIconView *m_noteIcon = nullptr;
};
