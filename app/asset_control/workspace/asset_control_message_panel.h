#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

// The workspace's message panel: centred in its area and at most 400 wide,
// a tinted circle with the icon, the title, the message and a row of
// buttons (the caller's actions, "Try again", "Open web Asset Control").
// Used for the page failure, an empty or failed list and the inspector's
// prompts.
class AssetControlMessagePanel : public QWidget
{
public:
    explicit AssetControlMessagePanel(QWidget *parent = nullptr);

    // A way out: an outlined, rounded button named `key`.
    struct Action
    {
        QString key;
        QString icon;
        QString label;
        std::function<void()> run;
    };

    // `retry` and `web` add their buttons when given.
    void show(const QString &icon, const QString &title, const QString &message,
              const QList<Action> &actions = {}, std::function<void()> retry = {},
              std::function<void()> web = {});

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QList<QPushButton *> buttons() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_buttons = nullptr;
    QString m_key;
};
