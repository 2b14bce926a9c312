#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// What a page shows instead of a document it could not load: the detail
// text under a cloud-off icon, a retry, and the ways to the offline
// pre-starts and home when there are any.
class UnreachablePanel : public QWidget
{
public:
    UnreachablePanel(std::function<void()> onRetry, std::function<void()> openOfflinePrestarts,
                     std::function<void()> onAppHome, QWidget *parent);

    void setMessage(const QString &message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};
