#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QDialogButtonBox;

// The activity page's date-range picker: dates from 1 January 2000 to
// today, in Australian English, starting from the page's window. It only
// picks; the page checks the 31-day limit and says so.
class AssetActivityDateRangeDialog : public QDialog
{
    Q_OBJECT

public:
    AssetActivityDateRangeDialog(QDate start, QDate end, QDate today, QWidget *parent = nullptr);

    QDate start() const;
    QDate end() const;

private:
    void sync();

    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
