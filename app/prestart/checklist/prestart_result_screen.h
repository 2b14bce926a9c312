#pragma once

#include "app/prestart/checklist/prestart_rules.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QColor>
#include <QWidget>

#include <functional>

// The confirmation after a checklist was saved on this device for upload:
// the outcome in its colour, what the operator must do now, and that it
// goes up when there is signal. "Done" runs `onDone`.
class PrestartResultScreen : public QWidget
{
    Q_OBJECT

public:
    PrestartResultScreen(const CachedAsset &asset, PrestartOutcome outcome,
                         std::function<void()> onDone, QWidget *parent = nullptr);

    static QColor colourOf(PrestartOutcome outcome);
    static QString titleOf(PrestartOutcome outcome);
    static QString explanationOf(PrestartOutcome outcome);
    static QString uploadNoteOf(PrestartOutcome outcome);
};
