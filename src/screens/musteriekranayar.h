#pragma once

#include "display/mscomm.h"

#include <QWidget>

class QComboBox;
class QLabel;

namespace screens {

// The display settings screen: port and speed, the port scan, save. It is
// destroyed when closed, so every new showing starts from the stored values.
class MusteriEkranAyar : public QWidget {
    Q_OBJECT
public:
    explicit MusteriEkranAyar(const QString &settingsFolder, QWidget *parent = nullptr);

private:
    void load();
    void command2Click();
    void command1Click();
    void portdene1();
    void portdene(int n);
    void portIpuclari();

    QString settingsFolder_;
    display::MSComm MSComm1;
    QComboBox *teraziport_ = nullptr;
    QComboBox *terazihiz_ = nullptr;
    QLabel *port_ = nullptr;
};

} // namespace screens
