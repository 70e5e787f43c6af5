#pragma once

#include "display/portmap.h"
#include "display/portscan.h"
#include "lineoperation.h"

#include <QFileSystemWatcher>
#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace screens {

// The display settings screen: port and speed, the port scan, save. It is
// destroyed when closed, so every new showing starts from the stored values.
class MusteriEkranAyar : public QWidget {
    Q_OBJECT
public:
    explicit MusteriEkranAyar(const QString &settingsFolder, QWidget *parent = nullptr);

    // Why the last test run failed, on the causes line: the operator sees what
    // to look at, not only the port and speed stored.
    void showCause(const QString &cause);

private:
    void load();
    void command2Click();
    void command1Click();
    void command3Click(); // DURDUR: ends a scan after the port it is on
    void portdene(int n);
    void showProbe(int n, const display::ProbeResult &result);
    QString unlistedLine(bool every) const;
    void scanEnded();
    void showDevices(const QList<display::PortEntry> &map);
    void followFile();
    bool fileChangedUnseen() const;

    QString settingsFolder_;
    LineOperation line_;
    QComboBox *teraziport_ = nullptr;
    QComboBox *terazihiz_ = nullptr;
    QLabel *port_ = nullptr;
    QLabel *durum_ = nullptr;
    QProgressBar *ilerleme_ = nullptr;
    QPushButton *command2_ = nullptr;
    QPushButton *durdur_ = nullptr;
    // The ports a scan did not list, with the cause in the operator's words.
    struct Unlisted {
        int port = 0;
        QString cause;
        bool mapped = false; // named by the settings file or the system
    };
    QList<Unlisted> unlisted_;
    // The file's port and speed as last shown: a change made elsewhere (the
    // find step, another program, an editor) is shown before a save can
    // write over it.
    QFileSystemWatcher watcher_;
    QString shownPort_;
    QString shownSpeed_;
};

} // namespace screens
