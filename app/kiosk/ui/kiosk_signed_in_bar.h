#pragma once

#include <QPointer>
#include <QWidget>

class KioskSession;
class QHBoxLayout;

// Who is signed in at this screen by PIN, with "Lock screen", which signs
// them out. Shows nothing while nobody is signed in; follows the session.
class KioskSignedInBar : public QWidget
{
    Q_OBJECT

public:
    // None: KioskSession::current(). In glass form the bar is white on a
    // translucent black, otherwise the accent on a faint brand tint.
    explicit KioskSignedInBar(KioskSession *session = nullptr, bool glass = false,
                              QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QColor foreground() const;

    QPointer<KioskSession> m_session;
    bool m_glass = false;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_content = nullptr;
};
