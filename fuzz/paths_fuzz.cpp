// Windows paths onto the host and back, and the browser's address forms, for any text a link,
// a setting or the browser can hand over. The drives map into a scratch folder. For every
// place where a name from outside is joined onto a folder, the name, once past that place's
// rule, maps into the folder or onto nothing.
#include "FuzzSupport.h"
#include "navigation/DesktopExport.h"
#include "navigation/LinkForms.h"
#include "navigation/LinkGrammar.h"
#include "navigation/Manifest.h"
#include "platform/BrowserAddress.h"
#include "platform/PathMapper.h"
#include "platform/posix/PosixFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

zepa::PathMapper makeMapper() {
    const QString root = zepa::fuzz::Scratch::instance().path();
    QDir(root).mkpath(QStringLiteral("Zroot/Folder/Sub"));
    QDir(root).mkpath(QStringLiteral("Droot/教材"));
    QFile(root + QStringLiteral("/Zroot/Folder/File.txt")).open(QIODevice::WriteOnly);
    // A link in the folder that leads out of it, as a pupil's folder on a share may hold.
    QFile::link(root + QStringLiteral("/Zroot"), root + QStringLiteral("/Zroot/Folder/out"));
    return zepa::PathMapper({{QLatin1Char('Z'), root + QStringLiteral("/Zroot")},
                             {QLatin1Char('D'), root + QStringLiteral("/Droot")}});
}

const QString kFolder = QStringLiteral("Z:\\Folder");

// The joined path maps into the folder (or is it), or onto nothing.
void expectInside(const zepa::PathMapper& mapper, const QString& joined) {
    static const QString folder = mapper.toHost(kFolder);
    const QString host = mapper.toHost(joined);
    if (!host.isEmpty() && host != folder && !host.startsWith(folder + QLatin1Char('/')))
        __builtin_trap();
}

// Each place's own rule, as the program applies it before it joins the name.
void joinAsEachPlaceDoes(const zepa::PathMapper& mapper, const zepa::PosixFiles& files,
                         const QString& name) {
    const QString folder = kFolder + QLatin1Char('\\');
    const auto atDestination = [&](const QString& joined) {
        // Transfers and starter works write only where the path stays inside.
        if (files.staysInside(folder, joined)) expectInside(mapper, joined);
    };
    // A list's folder and entries.
    if (zepa::isSafeListFolder(name)) expectInside(mapper, folder + zepa::CutNN2(name));
    for (const zepa::ListEntry& entry : zepa::fetchableEntries({name}))
        atDestination(folder + zepa::CutNN2(entry.name));
    // A manifest entry as a name and as a folder.
    if (zepa::isInstallable({name, QStringLiteral("Graphics")}))
        atDestination(folder + QStringLiteral("Graphics\\") + zepa::CutNN2(name));
    if (zepa::isInstallable({QStringLiteral("a.bmp"), name}))
        atDestination(folder + zepa::CutNN2(name) + QStringLiteral("\\a.bmp"));
    // A web link's last segment.
    const QString target = QStringLiteral("http://127.0.0.1/w/") + name;
    atDestination(folder + zepa::CutNN2(zepa::link::lastSegment(target)));
    // A save-folder level from the settings or the roster.
    if (zepa::isSafeName(name)) expectInside(mapper, folder + name + QLatin1Char('\\'));
    // A starter work's name from LOAD.
    atDestination(folder + name + QStringLiteral("1.vnx"));
    // A desktop copy's folder name.
    if (!zepa::isRefusedDesktopName(name)) expectInside(mapper, folder + name);
    // A name typed into a save dialog on the host, where "/", "." and ".." change folder.
    if (!name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
        name != QLatin1String("..")) {
        const QString chosen = mapper.toWindows(mapper.toHost(kFolder) + QLatin1Char('/') + name);
        if (!chosen.isEmpty()) expectInside(mapper, chosen);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zepa::PathMapper mapper = makeMapper();
    static const zepa::PosixFiles files(mapper);
    FuzzedDataProvider input(data, size);
    const int kind = input.ConsumeIntegralInRange(0, 4);
    const QString text = QString::fromUtf8(input.ConsumeRemainingBytesAsString());
    switch (kind) {
    case 0:
        (void)zepa::PathMapper::parseDrives(text);
        break;
    case 1: {
        const QString host = mapper.toHost(text);
        if (!host.isEmpty()) (void)mapper.toWindows(host);
        break;
    }
    case 2:
        (void)zepa::fromBrowserUrl(zepa::toBrowserUrl(text, files), files);
        break;
    case 3:
        (void)zepa::fromBrowserUrl(QUrl(text), files);
        break;
    case 4:
        joinAsEachPlaceDoes(mapper, files, text);
        break;
    }
    return 0;
}
