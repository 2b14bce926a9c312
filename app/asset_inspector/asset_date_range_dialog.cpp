/*
 * Builds a modal form with two date fields and keeps OK enabled only while the start is not later
 * than the end. Both fields are set up by one lambda and report each change to a shared check,
 * which also runs once at the end of construction. The chosen dates are read straight from the
 * fields, so nothing is stored separately.
 */
#include "app/asset_inspector/asset_date_range_dialog.h"

#include "app/widgets/cv_theme_host.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *plainText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

AssetDateRangeDialog::AssetDateRangeDialog(QDate start, QDate end, QDate today, const QString &help,
                                           QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(help);
    const QLocale australian(QLocale::English, QLocale::Australia);
    setLocale(australian);
    auto *content = new QWidget;
    auto edit = [&](QDate value, const QString &name) {
        auto *field = new QDateEdit(content);
        field->setObjectName(name);
        field->setLocale(australian);
        field->setDisplayFormat(u"dd/MM/yyyy"_s);
        field->setCalendarPopup(true);
        // The range goes in before the value, so a starting date outside it is held to the nearest
        // bound.
        field->setDateRange(QDate(2000, 1, 1), today);
        field->setDate(value);
        // Connected after the value is set: the check uses both fields, the notice and the OK
        // button, which do not all exist yet.
        connect(field, &QDateEdit::dateChanged, this, &AssetDateRangeDialog::check);
        return field;
    };
    m_start = edit(start, u"asset-date-range-start"_s);
    m_end = edit(end, u"asset-date-range-end"_s);
    auto *form = new QFormLayout;
    form->addRow(plainText(u"Start date"_s, content), m_start);
    form->addRow(plainText(u"End date"_s, content), m_end);
    m_invalid = plainText(u"Choose the end date after the start date."_s, content);
    m_invalid->setObjectName(u"asset-date-range-invalid"_s);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, content);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *column = new QVBoxLayout(content);
    column->addWidget(plainText(help, content));
    column->addLayout(form);
    column->addWidget(m_invalid);
    column->addWidget(buttons);

    // The opening page may sit under a host that paints its own surface
    // over the application's palette: the dialog paints the theme's.
    auto *host = new CVThemeHost(content, false, this);
    host->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    check();
}

QDate AssetDateRangeDialog::start() const
{
    return m_start->date();
}

QDate AssetDateRangeDialog::end() const
{
    return m_end->date();
}

void AssetDateRangeDialog::check()
{
    // Equal dates pass and give a range of one day. A start of 5 March with an end of 3 March
    // shows the notice and disables OK.
    const bool valid = start() <= end();
    m_invalid->setVisible(!valid);
    m_ok->setEnabled(valid);
}
