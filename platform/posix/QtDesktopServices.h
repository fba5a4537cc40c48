/*
 * Declares Qt versions of the shell, screen, clipboard, dialog, feedback and desktop interfaces.
 * The classes that exchange paths hold a reference to a Files object and convert between Windows
 * and host form through it; the others keep no state of their own.
 */
#pragma once

#include "platform/Clipboard.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Feedback.h"
#include "platform/Files.h"
#include "platform/Screen.h"
#include "platform/Shell.h"

namespace zepa {

class QtShell : public Shell {
public:
    explicit QtShell(const Files& files) : files_(files) {}
    bool open(const QString& target, const QString& parameters, const QString& folder) override;
    bool run(const QString& program, const QStringList& arguments, const QString& folder) override;

private:
    // Only borrowed: the Files object must outlive this one, as later calls still go through it.
    const Files& files_;
};

class QtScreen : public Screen {
public:
    QSize primarySize() const override;
    // The rect counts from the top left corner of the primary screen, not of the whole desktop.
    QImage grab(const QRect& rect) override;
};

class QtClipboard : public Clipboard {
public:
    void putImage(const QImage& image) override;
};

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(const Files& files) : files_(files) {}
    bool askYesNo(const QString& text) override;
    void message(const QString& text) override;
    void error(const QString& text) override;
    QStringList openFiles(const QString& title, const QString& filter,
                          const QString& folder) override;
    // Gives an empty string and leaves filterIndex untouched when the user cancels; filterIndex
    // may be null.
    QString savePicture(const QString& filter, const QString& folder, int* filterIndex) override;

private:
    const Files& files_;
};

class QtFeedback : public Feedback {
public:
    void beep() override;
    void informationSound() override;
    void hidePointer() override;
    void showPointer() override;
};

class PosixDesktop : public Desktop {
public:
    explicit PosixDesktop(const Files& files) : files_(files) {}
    QString desktopFolder() const override;
    QString nowText() const override;
    QString programFile() const override;

private:
    const Files& files_;
};

} // namespace zepa
