#include "midi/midi_thru.h"

#include "midi/midi_link.h"
#include "midi/midi_port.h"
#include "model/error.h"
#include "ui/messages.h"

#include <QCoreApplication>

#include <mutex>
#include <optional>

namespace vocalith {

// Shared with the input's notification, which may run on the driver thread
// after this object is gone: the target is cleared under the lock first.
struct MidiThru::Relay {
    std::mutex mutex;
    MidiThru* target = nullptr;

    void post(MidiInEvent event)
    {
        std::lock_guard lock(mutex);
        if (!target)
            return;
        MidiThru* thru = target;
        QMetaObject::invokeMethod(
            thru,
            [thru, event] {
                if (event == MidiInEvent::Received)
                    Guarded([thru] { thru->drain(); });
                else
                    Guarded([thru] { thru->overflow(); });
            },
            Qt::QueuedConnection);
    }
};

MidiThru::MidiThru(MidiIn* input, MidiLink& link, QObject* parent)
    : QObject(parent), input_(input), link_(link), relay_(std::make_shared<Relay>())
{
    setObjectName("MidiThru");
    relay_->target = this;
    if (!input_)
        return;
    // The notification is set while the input is stopped.
    const bool started = input_->isStarted();
    if (started)
        input_->stop();
    input_->setNotify([relay = relay_](MidiInEvent event) { relay->post(event); });
    if (started)
        input_->start();
}

MidiThru::~MidiThru()
{
    std::lock_guard lock(relay_->mutex);
    relay_->target = nullptr;
}

void MidiThru::drain()
{
    if (!input_)
        return;
    std::optional<Error> first;
    while (std::optional<MidiInMessage> message = input_->take()) {
        try {
            const auto& bytes = message->bytes;
            if (watch_)
                watch_(bytes);
            if (!echoing_)
                continue;
            if (message->isLong || bytes.size() > 3)
                link_.sendLong(bytes);
            else if (!bytes.empty())
                link_.sendShort(bytes[0], bytes.size() > 1 ? bytes[1] : 0, bytes.size() > 2 ? bytes[2] : 0);
        } catch (const Error& e) {
            if (!first)
                first = e;
        }
    }
    if (first)
        throw *first;
}

void MidiThru::overflow()
{
    AppMessages().information(QCoreApplication::applicationName().toStdString(), kOverflowText);
}

}  // namespace vocalith
