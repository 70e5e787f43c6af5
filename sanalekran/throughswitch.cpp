/*
 * Builds and tears down the pair of objects that ties the virtual line to a real device. A call to
 * use() drops the old pair, then creates, wires and opens the new one, while the signals are
 * passed on from here, so a window connected once stays connected across changes of device.
 */
#include "throughswitch.h"

#include "displaywindow.h"
#include "passthrough.h"
#include "throughline.h"

ThroughSwitch::ThroughSwitch(VirtualLine &line, std::optional<qint32> speed, SupportLog *log,
                             QObject *parent)
    : QObject(parent), line_(line), speed_(speed), log_(log)
{
}

ThroughSwitch::~ThroughSwitch()
{
    use(QString());
}

QString ThroughSwitch::device() const
{
    return display_ ? display_->device() : QString();
}

void ThroughSwitch::showIn(DisplayWindow &window)
{
    connect(this, &ThroughSwitch::event, &window, &DisplayWindow::note);
    connect(this, &ThroughSwitch::answered, &window, &DisplayWindow::receiveBack);
    connect(this, &ThroughSwitch::joined, &window, &DisplayWindow::setThrough);
    connect(&window, &DisplayWindow::throughChosen, this, &ThroughSwitch::use);
}

void ThroughSwitch::use(const QString &device)
{
    // The join goes before its line: its last word is the line's closing.
    const bool was = join_ != nullptr;
    join_.reset();
    // The join was built on a reference to this line, so it has to be gone already.
    display_.reset();
    if (device.isEmpty()) {
        if (was)
            emit joined(false);
        return;
    }
    display_ = std::make_unique<ThroughLine>(device, speed_);
    join_ = std::make_unique<PassThrough>(line_, *display_, log_, names_);
    connect(join_.get(), &PassThrough::event, this, &ThroughSwitch::event);
    connect(join_.get(), &PassThrough::answered, this, &ThroughSwitch::answered);
    emit joined(true);
    // Opened last, so that what the open reports finds its listeners connected. The result is not
    // needed here: a failed open starts the line's own retry timer.
    display_->open();
}
