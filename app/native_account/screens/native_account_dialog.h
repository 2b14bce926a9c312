#pragma once

#include "app/widgets/cv_sheet.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class CVButton;
class QLabel;
class QVBoxLayout;

// The red of destructive controls and error lines on the account screens.
inline const QColor kNativeAccountDanger = QColor::fromRgba(0xFFC0392B);

// The frame every account dialog shares: the title, a content that scrolls
// when it does not fit, and "Cancel" beside the main button (key
// "native-account-dialog-action"). The dialog using it decides what the
// actions do and when it closes. While busy neither button reacts and the
// main button reads "Saving…".
class NativeAccountDialog : public QWidget
{
    Q_OBJECT

public:
    NativeAccountDialog(const QString &title, const QString &actionLabel, QWidget *parent);

    // The content goes in here; the frame owns it.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    void setTitle(const QString &title);
    void setActionLabel(const QString &label);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The main button in danger red with white text.
    void setDestructive(bool destructive);
    void setOnCancel(std::function<void()> onCancel);
    // None disables the main button.
    void setOnMain(std::function<void()> onMain);
    // The back action (Escape); runs the cancel action unless set.
    void setOnBack(std::function<void()> onBack);

    CVButton *mainButton() const { return m_main; }
    CVButton *cancelButton() const { return m_cancel; }

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateButtons();

    QLabel *m_title = nullptr;
    QWidget *m_scroller = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_content = nullptr;
    CVButton *m_cancel = nullptr;
    CVButton *m_main = nullptr;
    QString m_actionLabel;
    std::function<void()> m_onCancel;
    std::function<void()> m_onMain;
    std::function<void()> m_onBack;
    bool m_busy = false;
    bool m_destructive = false;
};

// A read-only value under its small muted label; the value can be selected
// and copied.
QWidget *nativeAccountFact(const QString &label, const QString &value, QWidget *parent);

// Opens an account dialog on the navigator above `context`: up to 600 wide,
// not closed by a click outside or by Escape (the frame's back action takes
// Escape). Completes with the value it is popped with; null otherwise.
QCoro::Task<QVariant> showNativeAccountDialog(QWidget *context, CVBuilder content);
