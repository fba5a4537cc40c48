#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <ctime>
#include <unistd.h>
#include <xcb/xcb.h>

// The stand-in's record for tests: one line per fact, times in monotonic nanoseconds (the
// clock every process on the machine shares).
class TestLog : public QAbstractNativeEventFilter {
public:
    explicit TestLog(const QString& path) : file_(path) {
        if (!path.isEmpty()) file_.open(QIODevice::Append);
    }
    static qint64 now() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    // When the kernel started this process (before the libraries were loaded), in the same
    // clock. The kernel counts in ticks; half a tick is added so that the error averages out.
    static qint64 processStart() {
        QFile stat(QStringLiteral("/proc/self/stat"));
        if (!stat.open(QIODevice::ReadOnly)) return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 20) return 0;
        const qint64 tickNs = 1000000000 / sysconf(_SC_CLK_TCK);
        timespec boot{}, mono{};
        clock_gettime(CLOCK_BOOTTIME, &boot);
        clock_gettime(CLOCK_MONOTONIC, &mono);
        const qint64 offset =
            (qint64(boot.tv_sec) - mono.tv_sec) * 1000000000 + (boot.tv_nsec - mono.tv_nsec);
        return fields[19].toLongLong() * tickNs + tickNs / 2 - offset;
    }
    void line(const QString& text) {
        if (!file_.isOpen()) return;
        file_.write(text.toUtf8() + '\n');
        file_.flush();
    }
    void event(const char* what, const QString& rest = {}) {
        line(QStringLiteral("%1 %2%3").arg(QLatin1String(what)).arg(now()).arg(rest));
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* generic = static_cast<const xcb_generic_event_t*>(message);
        switch (generic->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            event("map", QStringLiteral(" %1").arg(
                             reinterpret_cast<const xcb_map_notify_event_t*>(generic)->window));
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(generic);
            event("configure", QStringLiteral(" %1 %2 %3 %4 %5")
                                   .arg(c->window)
                                   .arg(c->x)
                                   .arg(c->y)
                                   .arg(c->width)
                                   .arg(c->height));
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QFile file_;
};
