#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

// The inspector pages' picker of a range of calendar days: from 1 January
// 2000 to today, in Australian English, starting from the page's range. It
// only picks; the page checks its own limit, named by `help`, and says so.
// The content follows the app's theme, whatever the palette of the page
// that opens it.
class AssetDateRangeDialog : public QDialog
{
    Q_OBJECT

public:
    AssetDateRangeDialog(QDate start, QDate end, QDate today, const QString &help,
                         QWidget *parent = nullptr);

    QDate start() const;
    QDate end() const;

private:
    void check();

    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QLabel *m_invalid = nullptr;
    QPushButton *m_ok = nullptr;
};
