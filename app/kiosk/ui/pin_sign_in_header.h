#pragma once

#include "app/prestart_data/store/cache_rows.h"

#include <QWidget>

#include <functional>

// The branded bar above the PIN keypad: a back button, the title, and the
// asset's reference and name.
class PinSignInHeader : public QWidget
{
    Q_OBJECT

public:
    PinSignInHeader(const CachedAsset &asset, const QString &title, std::function<void()> onBack,
                    QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
