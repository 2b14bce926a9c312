/*
 * Builds a dialog of two date fields with OK and Cancel. A change in either field runs sync, which
 * allows OK only while the start is not after the end. The accessors read the fields directly, so
 * they still give the chosen dates after the dialog closes, as long as the object exists.
 */
#include "app/asset_inspector/activity/asset_activity_date_range_dialog.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AssetActivityDateRangeDialog::AssetActivityDateRangeDialog(QDate start, QDate end, QDate today,
                                                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"asset-activity-date-range-dialog"_s);
    setWindowTitle(u"Dates"_s);
    const QLocale australian(QLocale::English, QLocale::Australia);
    auto edit = [&](QDate value, const QString &name) {
        auto *field = new QDateEdit(this);
        field->setObjectName(name);
        field->setLocale(australian);
        field->setDisplayFormat(u"dd/MM/yyyy"_s);
        field->setCalendarPopup(true);
        // The range is set before the value, so a date outside it moves to the nearer limit:
        // 31/12/1999 becomes 01/01/2000.
        field->setDateRange(QDate(2000, 1, 1), today);
        field->setDate(value);
        // Connected after setDate because sync reads both fields and the buttons, which do not all
        // exist while the fields are being made.
        connect(field, &QDateEdit::dateChanged, this, &AssetActivityDateRangeDialog::sync);
        return field;
    };
    m_start = edit(start, u"asset-activity-date-start"_s);
    m_end = edit(end, u"asset-activity-date-end"_s);
    auto *form = new QFormLayout;
    form->addRow(u"Start"_s, m_start);
    form->addRow(u"End"_s, m_end);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    auto *help = new QLabel(u"Choose up to 31 calendar days"_s, this);
    help->setTextFormat(Qt::PlainText);
    layout->addWidget(help);
    layout->addLayout(form);
    layout->addWidget(m_buttons);
    // Setting the first dates did not run sync, so OK gets its initial state here.
    sync();
}

QDate AssetActivityDateRangeDialog::start() const
{
    return m_start->date();
}

QDate AssetActivityDateRangeDialog::end() const
{
    return m_end->date();
}

void AssetActivityDateRangeDialog::sync()
{
    // Equal dates pass and stand for a single day.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(start() <= end());
}
