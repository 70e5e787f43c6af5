#pragma once

#include "display/commandsets.h"
#include "display/finder.h"
#include "display/layouts.h"
#include "lineoperation.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace screens {

// The command-set tests: a choice of set, one button per test of that set,
// the bytes the chosen test sends, and the find step that tries each port and
// speed until the operator sees the display answer.
class KomutSetleri : public QWidget {
    Q_OBJECT
public:
    // sampleTexts reads the main screen's texts when a test runs;
    // openSettings shows the settings screen after a failed run.
    KomutSetleri(const QString &settingsFolder, std::function<display::SampleTexts()> sampleTexts,
                 std::function<void()> openSettings, QWidget *parent = nullptr);
    ~KomutSetleri() override;

signals:
    // A run failed with this cause; the settings screen has been opened.
    void runFailed(const QString &cause);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString form() const;
    void makeTableChoice(QComboBox *tables);
    codepage::Table table() const;
    std::optional<display::SetTestRef> setTest(int slot) const;
    QStringList writesFor(int slot) const;
    QString standInsFor(int slot) const;
    void showSet();
    void showBytes(int slot);
    void runSlot(int slot);
    void command1Click(); // EKRANI BUL
    void command2Click(); // GÖRÜNDÜ
    void command3Click(); // SONRAKİ
    void command4Click(); // DURDUR: stops the find step
    void command5Click(); // TABLOYU BUL
    void command6Click(); // HAT KONTROLÜ
    void command7Click(); // SERBEST GÖNDER
    void tryTable();
    void tableSeen();
    void tryNext();
    void trying(const display::FindTry &next, int position, const QString &skipped);
    void tried(const display::DisplayFinder &finder, std::optional<display::FindTry> found);
    void endFind(const QString &status);

    QString settingsFolder_;
    std::function<display::SampleTexts()> sampleTexts_;
    std::function<void()> openSettings_;
    LineOperation line_;
    QComboBox *setler_ = nullptr;
    QComboBox *tablolar_ = nullptr;
    QPlainTextEdit *baytlar_ = nullptr;
    QLabel *durum_ = nullptr;
    QProgressBar *ilerleme_ = nullptr;
    QPushButton *command1_ = nullptr;
    std::vector<QPushButton *> slots_;
    std::vector<QPushButton *> answers_; // GÖRÜNDÜ, SONRAKİ, DURDUR
    std::optional<display::DisplayFinder> finder_;
    std::optional<display::FindTry> current_;
    // The find-the-table step: the tables it tries and the one on the display.
    struct TableFind {
        std::vector<codepage::Table> tables;
        std::size_t at = 0;
    };
    std::optional<TableFind> tableFind_;
    // A table's letters are on their way: a few bytes, let finish rather than
    // stopped, so that DURDUR never turns them into a failed run.
    bool tableSending_ = false;
    QPushButton *command5_ = nullptr;
    QPushButton *command6_ = nullptr;
    QLineEdit *serbest_ = nullptr;
    QPushButton *command7_ = nullptr;
    bool trying_ = false; // a find try runs
};

} // namespace screens
