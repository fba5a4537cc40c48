#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QObject;

namespace zepa {

// What a save dialog asks and where it starts.
struct SaveRequest {
    QString title;
    // "name|patterns|name|patterns", the first entry selected.
    QString filter;
    // Without the dot; see fileNameWithSuffix.
    QString defaultSuffix;
    // Windows path; empty leaves the start to the dialog.
    QString folder;
    // The folder the dialog never leads above (Windows path); empty: `folder` itself.
    QString root;
    // What is being saved, shown beside the folder's pictures.
    QImage preview;
    // The name the dialog starts with, in `folder`; empty: none.
    QString fileName;
    // The filter selected at the start, from 1.
    int filterIndex = 1;
    // The window the dialog stays above (a widget in the Qt implementation); null: the
    // active window.
    QObject* owner = nullptr;
};

// The confirmed name (Windows path, empty when cancelled) and the filter chosen, from 1.
struct SaveAnswer {
    QString path;
    int filterIndex = 0;
};

// Where the file's name begins in a path spelled with "\", "/" or both, as a dialog may
// answer one: after the last backslash or slash.
qsizetype fileNameStart(const QString& path);

// A name typed without an extension takes the first extension of the chosen filter, or the
// default suffix where that filter has none ("*.*"), as a Windows save dialog gives it.
QString fileNameWithSuffix(const QString& path, const QString& filter, int filterIndex,
                           const QString& defaultSuffix);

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
    // Files chosen in an open dialog (Windows paths), empty when cancelled. The dialog lists
    // `folder` and the folders below it, never anything above it.
    virtual QStringList openFiles(const QString& title, const QString& filter,
                                  const QString& folder) = 0;
    // A save dialog. A dialog may hand back a typed name without its extension: callers
    // complete it with fileNameWithSuffix. It never asks about replacing a file: only the
    // caller knows the name the file will be written under. It never leads above the root.
    virtual SaveAnswer saveFile(const SaveRequest& request) = 0;
};

} // namespace zepa
