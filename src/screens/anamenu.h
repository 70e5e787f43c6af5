#pragma once

#include "display/mscomm.h"
#include "musteriekranayar.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace screens {

// The main test screen: three sample texts, eleven test buttons, the
// settings button and the button that ends the program.
class Anamenu : public QWidget {
    Q_OBJECT
public:
    explicit Anamenu(const QString &settingsFolder, QWidget *parent = nullptr);
    ~Anamenu() override;

    // The settings screen while it is open, else nullptr.
    MusteriEkranAyar *ayarEkrani() const { return ayar_; }

private:
    void testCalistir(int test);
    void command2Click();
    void vkCommand1Click();

    QString settingsFolder_;
    display::MSComm MSComm1;
    QLineEdit *musteriakrani_ = nullptr;
    QLineEdit *toplam_ = nullptr;
    QLineEdit *toplam2_ = nullptr;
    QPointer<MusteriEkranAyar> ayar_;
};

} // namespace screens
