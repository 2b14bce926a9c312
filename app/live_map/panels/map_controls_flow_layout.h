#pragma once

#include <QLayout>
#include <QList>

// The floating toolbar's controls: each in a slot one control high (the
// map's control size), as wide as the control and with the control centred
// in it; the slots run left to right and wrap onto further rows where the
// width runs out. Its natural width holds every control on one row.
class MapControlsFlowLayout : public QLayout
{
public:
    MapControlsFlowLayout(int slotHeight, QWidget *parent = nullptr);
    ~MapControlsFlowLayout() override;

    int slotHeight() const { return m_slotHeight; }
    // The number of rows at `width`.
    int rowsFor(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in `rect` (only measures unless `apply`); the
    // number of rows.
    int flow(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_slotHeight;
};
