#pragma once

#include "navigation/DesktopExport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

namespace zepa {

// The progress window of the desktop copy, over the main window. It serves window events
// while the copy runs, a few times a second rather than for every small file.
class CopyProgressWindow : public CopyProgress {
public:
    explicit CopyProgressWindow(QWidget* owner) : owner_(owner) {}
    void begin() override;
    bool step(int done, int total, const QString& file) override;
    void end() override;

private:
    QWidget* owner_;
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer sinceUpdate_;
};

} // namespace zepa
