#pragma once

#include "kernel/MainState.h"
#include "kernel/MainWindowPort.h"
#include "kernel/TextFiles.h"
#include "kernel/WorkerReply.h"
#include "navigation/Manifest.h"
#include "platform/Platform.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace zepa {

// The main window's transfers into the pupil's save folder and VUNO's folder. Nothing here
// waits: an operation returns at once and hands its outcome to the continuation its caller
// gave, from the event loop the caller is already in. DLFLG is written as well, before the
// continuation runs. Once the main window starts closing, nothing starts and no
// continuation runs.
class Downloads : public QObject {
public:
    using Done = std::function<void(bool stored)>;

    Downloads(MainState& state, Platform& platform, MainWindowPort& window, TextFiles& text);
    ~Downloads() override;
    Q_DISABLE_COPY_MOVE(Downloads)

    // Fetches a web address, or copies a local file ("\" or a file address), to DestFile.
    // An existing destination counts as in place at once.
    void CopyURL(const QString& SourceFile, const QString& DestFile, const Done& done);
    // Copies a local file unless the target exists; true when the target exists afterwards.
    bool FFCOPY(const QString& FromF, const QString& ToF);
    // FFCOPY on a worker thread where the files may hang (a share whose server stopped
    // answering); `done` runs from the event loop, unless the close comes first.
    void copyThen(const QString& FromF, const QString& ToF, const Done& done);
    // Installs what a web manifest lists into VUNO's folder, one file after the other,
    // keeping files that are there already. `done` runs after the last.
    void VUNODL(const QString& S1, const QString& S2, const std::function<void()>& done);
    // Installs what a local manifest lists, replacing existing files; creates no folders.
    // Files from the save folder, where fetches from the web land, replace nothing, and no
    // manifest, web or local, ever writes VUNO's program.
    void VUNOCOPY(const QString& S1, const QString& S2);

    // A local manifest link (its converted path). In classroom mode the manifest is first
    // copied into VUNO's folder. True when the text was a manifest and was installed. Throws
    // FileError when the manifest cannot be read.
    bool installLocalManifest(const QString& path);
    // A web manifest: fetched into a fresh temporary file in VUNO's folder, read and removed;
    // `done` says whether it was a manifest (and its files were then fetched).
    void installWebManifest(const QString& address, const Done& done);

    // The main window has started closing: every running transfer ends without a trace.
    void shutDown();
    // The pupil stops the running fetches: they end without a trace, and nothing that
    // waited for them follows.
    void cancelFetches();

    // What the pupil is told.
    static const QString kFullDiskFetch;
    static const QString kTooLarge;
    static const QString kFullDiskCopy;
    static const QString kCancelled;
    bool closing() const { return closing_; }

private:
    // Runs `work` from the event loop unless the close comes first.
    void later(std::function<void()> work);
    // A destination that is there but empty may be a classmate's claim of the name, whose
    // bytes follow in a moment: `whole` runs once it holds bytes or has stayed empty for good,
    // `gone` once the claim was given up and the name is free again.
    void awaitBytes(const QString& dest, const std::function<void()>& whole,
                    const std::function<void()>& gone, int checksLeft);
    using Entries = std::shared_ptr<const std::vector<ManifestEntry>>;
    void fetchEntries(const QString& S1, const Entries& entries, size_t next,
                      const std::function<void()>& done);
    QString freshManifestName() const;
    QString manifestTarget(const ManifestEntry& entry) const;
    // True when a manifest's entry, written to `dest`, would be VUNO's program (VUNOEXE), by
    // its name or through a link.
    bool isVunoProgram(const ManifestEntry& entry, const QString& dest) const;
    bool inSaveFolder(const QString& path) const;
    // Copies a manifest's file into VUNO's folder; false when nothing was copied.
    bool installInVunoFolder(const QString& from, const QString& to);
    // A fetch has started or ended: the cancel is offered while one runs longer than a moment.
    void fetchStarted();
    void fetchEnded();
    // False when a destination in the save folder or VUNO's folder would leave that folder
    // through a link planted in it.
    bool landsInItsFolder(const QString& dest) const;

    MainState& state_;
    Platform& platform_;
    MainWindowPort& window_;
    TextFiles& text_;
    bool closing_ = false;
    int fetching_ = 0;
    bool cancelOffered_ = false;
    QTimer cancelOffer_;
    std::shared_ptr<WorkerReply> reply_;
};

} // namespace zepa
