#include "displaywindow.h"

#include "ledview.h"
#include "vfdview.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kLogLines = 2000;

QString printable(const QByteArray &bytes)
{
    QString out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += u >= 0x20 && u < 0x7F ? QChar(u) : QChar(u'·');
    }
    return out;
}

} // namespace

DisplayWindow::DisplayWindow(const QString &model, const QString &device, const QString &link,
                             QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sanalekran"));
    setWindowTitle(QStringLiteral("Sanal müşteri ekranı"));

    auto *where = new QLabel(QStringLiteral("%1  ←  %2").arg(device, link), this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);

    modelSwitch_ = new QComboBox(this);
    modelSwitch_->setObjectName(QStringLiteral("model"));
    modelSwitch_->addItem(QStringLiteral("8 haneli LED"), QStringLiteral("led8"));
    modelSwitch_->addItem(QStringLiteral("2×20 VFD"), QStringLiteral("vfd2x20"));

    views_ = new QStackedWidget(this);
    views_->addWidget(new LedView(led_, views_));
    views_->addWidget(new VfdView(vfd_, views_));
    connect(modelSwitch_, &QComboBox::currentIndexChanged, views_,
            &QStackedWidget::setCurrentIndex);
    modelSwitch_->setCurrentIndex(std::max(0, modelSwitch_->findData(model)));

    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("log"));
    log_->setReadOnly(true);
    log_->setMaximumBlockCount(kLogLines);
    log_->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));

    auto *top = new QHBoxLayout;
    top->addWidget(modelSwitch_);
    top->addWidget(where, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(views_);
    layout->addWidget(new QLabel(QStringLiteral("Gelen baytlar"), this));
    layout->addWidget(log_, 1);
    resize(480, 420);
}

void DisplayWindow::receive(const QByteArray &bytes)
{
    // Both models follow the line, so switching shows the other's state at once.
    led_.feed(bytes);
    vfd_.feed(bytes);
    views_->currentWidget()->update();
    log_->appendPlainText(QString::fromLatin1(bytes.toHex(' ').toUpper()) + QStringLiteral("   ") +
                          printable(bytes));
}
