/*
 * Plays theme sounds through libcanberra and hides or shows the pointer. The first sound opens the
 * output; play tells whether a sound could be started, and beep and informationSound fall back to
 * Qt's beep when it could not. A failed opening is remembered in opened_ and a null sounds_, so
 * later sounds go straight to the fallback.
 */
#include "platform/posix/QtFeedback.h"

#include "platform/Logging.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <canberra.h>

namespace zepa {
namespace {

// A property list that frees itself.
class Properties {
public:
    Properties() { ca_proplist_create(&list_); }
    ~Properties() {
        if (list_) ca_proplist_destroy(list_);
    }
    Q_DISABLE_COPY_MOVE(Properties)
    void set(const char* key, const char* value) {
        // The list stays null when its creation failed; the property is then dropped.
        if (list_) ca_proplist_sets(list_, key, value);
    }
    ca_proplist* get() const { return list_; }

private:
    ca_proplist* list_ = nullptr;
};

} // namespace

QtFeedback::QtFeedback() = default;

void QtFeedback::openSounds() {
    // Once, at the first sound: the start-up does not wait for the sound server.
    opened_ = true;
    if (ca_context_create(&sounds_) != CA_SUCCESS) {
        sounds_ = nullptr;
        return;
    }
    Properties application;
    application.set(CA_PROP_APPLICATION_NAME, "ZEPA");
    application.set(CA_PROP_APPLICATION_ID, "zepa");
    // The names are set before the context opens, so that the sound server can know the program
    // from the start.
    ca_context_change_props_full(sounds_, application.get());
    if (const int opened = ca_context_open(sounds_); opened != CA_SUCCESS) {
        qCInfo(lcPlatform) << "No sound output, the X bell stands in:" << ca_strerror(opened);
        ca_context_destroy(sounds_);
        // Null makes play give up early and keeps the destructor from destroying the context a
        // second time.
        sounds_ = nullptr;
    }
}

QtFeedback::~QtFeedback() {
    if (sounds_) ca_context_destroy(sounds_);
}

bool QtFeedback::play(const char* eventId) {
    if (!opened_) openSounds();
    if (!sounds_) return false;
    Properties sound;
    sound.set(CA_PROP_EVENT_ID, eventId);
    // Does not wait for the sound to end, and without a callback nothing here learns when it does.
    const int played = ca_context_play_full(sounds_, 0, sound.get(), nullptr, nullptr);
    if (played != CA_SUCCESS)
        qCInfo(lcPlatform) << "Sound" << eventId << "not played:" << ca_strerror(played);
    return played == CA_SUCCESS;
}

void QtFeedback::beep() {
    if (!play("bell")) QApplication::beep();
}

void QtFeedback::informationSound() {
    if (!play("dialog-information")) QApplication::beep();
}

void QtFeedback::hidePointer() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

void QtFeedback::showPointer() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace zepa
