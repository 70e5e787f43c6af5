#pragma once

#include "display/layouts.h"
#include "formtable.h"
#include "komutsetleri.h"
#include "lineoperation.h"
#include "musteriekranayar.h"

#include <QPointer>
#include <QWidget>

class QLabel;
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
    MusteriEkranAyar *settingsWindow() const { return ayar_; }
    // The command-set window while it is open, else nullptr.
    KomutSetleri *commandSetWindow() const { return komutSetleri_; }
    // The table the window is built from: where its buttons stand, for a
    // test that checks that no other window covers them.
    static std::span<const Control> controlTable();
    // The client area that table is drawn on, in twips.
    static QSize clientTwips();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void runTest(int test, QPushButton *button);
    void placeSideWindow(QWidget *side) const;
    void bringUp(QWidget *side) const;
    // The three sample texts as they stand now.
    display::SampleTexts sampleTexts() const;
    void command2Click();
    void vkCommand1Click();
    void command3Click();

    QString settingsFolder_;
    LineOperation line_;
    QLabel *durum_ = nullptr;
    QLineEdit *musteriakrani_ = nullptr;
    QLineEdit *toplam_ = nullptr;
    QLineEdit *toplam2_ = nullptr;
    QPointer<MusteriEkranAyar> ayar_;
    QPointer<KomutSetleri> komutSetleri_;
};

} // namespace screens
