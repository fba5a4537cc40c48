#pragma once

#include <QString>
#include <QStringList>

namespace zepa {

// Questions and boxes that need a person's answer.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A question with Yes and No; true only for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // A plain message box with OK.
    virtual void message(const QString& text) = 0;
    // The error box for a failure that stops the running handler.
    virtual void error(const QString& text) = 0;
    // Files chosen in an open dialog (Windows paths), empty when cancelled.
    virtual QStringList openFiles(const QString& title, const QString& filter,
                                  const QString& folder) = 0;
    // A file name for saving a picture (Windows path), empty when cancelled.
    virtual QString savePicture(const QString& filter, const QString& folder, int* filterIndex) = 0;
};

} // namespace zepa
