#include "app/history/records/history_event_reasons.h"

#include <QHash>

QString historyEventReasonLabel(QStringView code)
{
    static const QHash<QString, QString> labels = [] {
        const std::pair<const char *, const char *> table[] = {
            {"0", "N/a"},
            {"1", "Ignition on"},
            {"2", "Ignition still on"},
            {"3", "Ignition off"},
            {"4", "Input 2 on"},
            {"5", "Input 2 off"},
            {"6", "Input 3 on"},
            {"7", "Input 3 off"},
            {"8", "Input 4 on"},
            {"9", "Input 4 off"},
            {"10", "Output 1 on"},
            {"11", "Output 1 off"},
            {"12", "Output 2 on"},
            {"13", "Output 2 off"},
            {"14", "Tamper on"},
            {"15", "Tamper off"},
            {"16", "Acc motion start"},
            {"17", "Acc motion ongoing"},
            {"18", "Motion trip heading change"},
            {"19", "Motion trip stationary"},
            {"20", "Acc motion stop"},
            {"21", "Heartbeat"},
            {"22", "External power on"},
            {"23", "External power off"},
            {"24", "Backup battery on"},
            {"25", "Backup battery off"},
            {"26", "Driver id read"},
            {"27", "Driver id read deny"},
            {"28", "Error over temperature"},
            {"29", "Boot"},
            {"30", "Error stack overflow"},
            {"31", "Error memory alloc failed"},
            {"32", "Error hard fault"},
            {"33", "Error over detailed error"},
            {"34", "Fw update none"},
            {"35", "Fw update available"},
            {"36", "Fw update retry download"},
            {"37", "Fw update downloading"},
            {"38", "Fw update downloaded"},
            {"39", "Fw update download failed"},
            {"40", "Fw update flashing"},
            {"41", "Fw update crc error"},
            {"42", "Fw update flashing error"},
            {"43", "Fw update done"},
            {"44", "Reboot"},
            {"45", "Charger disabled"},
            {"46", "Charger enabled"},
            {"47", "Drive harsh brake"},
            {"48", "Drive harsh acceleration"},
            {"49", "Drive harsh cornering"},
            {"50", "Drive harsh"},
            {"51", "Drive speeding"},
            {"52", "Drive accident"},
            {"53", "Recovery on"},
            {"54", "Recovery off"},
            {"55", "Ignition stationary"},
            {"56", "Ignition heading change"},
            {"57", "Rollover"},
            {"60", "Bluetooth tag update"},
            {"61", "Input change"},
            {"62", "Crash trace"},
            {"63", "CANbus update"},
            {"513", "CANbus active"},
            {"1000", "Trip summary"},
            {"1001", "Low battery voltage"},
            {"1002", "Battery voltage recovered"},
            {"1003", "GPS signal lost"},
            {"1004", "GPS signal recovered"},
        };
        QHash<QString, QString> byCode;
        for (const auto &[code, label] : table)
            byCode.insert(QString::fromLatin1(code), QString::fromLatin1(label));
        return byCode;
    }();
    const auto found = labels.constFind(code.toString());
    return found == labels.cend() ? code.toString() : *found;
}
