// Names from the settings file, the roster and a desktop-export link, through the start-up
// sequence, the clip and the export onto real files: each is refused or stays in its folder.
#include "fakes/FakePlatform.h"
#include "fakes/QuietOpeners.h"
#include "fakes/TraversalCorpus.h"
#include "fakes/Utf8.h"
#include "kernel/Errors.h"
#include "navigation/DesktopExport.h"
#include "navigation/Downloads.h"
#include "shell/SideBar.h"
#include "shell/StartupSequence.h"

#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

class QuietProgress : public CopyProgress {
public:
    void begin() override {}
    bool step(int, int, const QString&) override { return true; }
    void end() override {}
};

// ZEPA in the flat layout at Z:\base, with its settings, started and then clipping a page.
struct Start {
    // The program, VUNO and the settings file with `tags` in it.
    static void lay(TraversalSandbox& sandbox, const QString& tags) {
        TraversalSandbox::put(sandbox.host(u("base/VUNO/vuno.exe")), "stand-in");
        TraversalSandbox::put(sandbox.host(u("base/VUNO/Vuno.ini")), "Kanji");
        TraversalSandbox::put(sandbox.host(u("base/VUNO/ZEPAの設定.txt")),
                              "\xEF\xBB\xBF<TATE>700</TATE><YOKO>900</YOKO>" + tags.toUtf8());
        TraversalSandbox::put(sandbox.host(u("base/VUNO/学年1.txt")), "roster");
        TraversalSandbox::put(sandbox.host(u("base/zepa")), "program");
        TraversalSandbox::put(sandbox.host(u("base/_zepa")), "program");
        QDir().mkpath(sandbox.host(u("desk")));
        QDir().mkpath(sandbox.host(u("cwd/zepa")));
    }
    explicit Start(TraversalSandbox& sandbox, bool classroom = false) : sandbox(sandbox) {
        state.programFile = sandbox.win(classroom ? u("base/_zepa") : u("base/zepa"));
        fakes.desktop.desktop = sandbox.win(u("desk"));
    }
    void run() {
        StartupSequence sequence(state, text, platform, window);
        sequence.run();
        try {
            bar.clipRelease(u("http://127.0.0.1:9/clipped.html"));
        } catch (const FileError&) {
            // a clip file that cannot be written is refused; the test looks at the files
        }
    }

    TraversalSandbox& sandbox;
    TestPlatform fakes;
    Platform platform{sandbox.files(), fakes.ansi,   fakes.shell,     fakes.processes,
                      fakes.transfers, fakes.screen, fakes.clipboard, fakes.dialogs,
                      fakes.feedback,  fakes.desktop};
    MainState state;
    RecordingWindow window;
    TextFiles text{sandbox.files(), fakes.ansi};
    QuietOpeners openers;
    SideBar bar{state, text, platform, window, openers};
};

QString tag(const char* name, const QString& value) {
    const QString n = QLatin1String(name);
    return u'<' + n + u'>' + value + QStringLiteral("</") + n + u'>';
}

} // namespace

// The NAME level lies below the save base, here the base folder; the clip lies in it.
TEST(NamesFromOutside, TheSaveFolderNameAndItsClipStayInTheSaveBase) {
    expectEveryNameStaysInside(
        u("base"),
        [](TraversalSandbox& sandbox, const QString& name) {
            Start::lay(sandbox, tag("NAME", name));
            sandbox.plantLink(u("clip.txt"));
        },
        [](TraversalSandbox& sandbox, const QString&) { Start(sandbox).run(); });
}

// Grades, classes and names from the roster each become a folder level of the pupil's folder.
TEST(NamesFromOutside, RosterNamesStayInTheSaveFolder) {
    expectEveryNameStaysInside(
        u("base/save"),
        [](TraversalSandbox& sandbox, const QString&) {
            Start::lay(sandbox, tag("NAME", u("save")));
            sandbox.plantLink(u("clip.txt"));
        },
        [](TraversalSandbox& sandbox, const QString& name) {
            for (const QStringList& levels :
                 {QStringList{name, u("1組"), u("太郎")}, QStringList{u("6年"), name, u("太郎")},
                  QStringList{u("6年"), u("1組"), name}}) {
                Start start(sandbox, true);
                start.window.onChooser = [&] {
                    start.state.GAKUNEN = levels[0];
                    start.state.KUMI = levels[1];
                    start.state.SHIMEI = levels[2];
                };
                start.run();
            }
        });
}

// The starter works named by LOAD come from VUNO's folder into the save folder, never from
// or to anywhere else. The save folder lies one level deeper than VUNO's, so that a climb
// from each of them would meet a different file; a work in the save folder that is a link
// out of it stays as it is.
TEST(NamesFromOutside, StarterWorksStayBetweenVunosFolderAndTheSaveFolder) {
    expectEveryNameStaysInside(
        u("base/save/作品"),
        [](TraversalSandbox& sandbox, const QString& name) {
            Start::lay(sandbox, tag("NAME", u("save\\作品")) + tag("LOAD", name));
            for (const char* file : {"x1.vnx", "base/x1.vnx", "outside/x1.vnx"})
                TraversalSandbox::put(sandbox.host(QLatin1String(file)), TraversalSandbox::kSecret);
            TraversalSandbox::put(sandbox.host(u("base/VUNO/") + name + u("1.vnx")), "work");
            TraversalSandbox::put(sandbox.host(u("base/VUNO/") + name + u("2.vnx")), "work");
            sandbox.plantLink(name + u("2.vnx"), u("outside/new.vnx"));
        },
        [](TraversalSandbox& sandbox, const QString&) { Start(sandbox).run(); });
}

// SAVE may name any folder on purpose: an absolute value (a drive, a share, a host path) is
// the save base as written, a relative one lies below the base folder (or where a link there
// leads, as a school may set it up), and one that cannot be made gives the desktop. Only
// that folder is made.
TEST(NamesFromOutside, TheSaveBaseIsTheFolderTheSettingNamesOrTheDesktop) {
    for (const TraversalName& entry : traversalCorpus()) {
        TraversalSandbox sandbox(u("base"));
        Start::lay(sandbox, tag("NAME", u("作品")) + tag("SAVE", entry.name));
        const QMap<QString, QByteArray> before = sandbox.outside();
        Start start(sandbox);
        start.run();
        const QString base = start.state.ZEPAHOZONDIR;
        const QString& value = entry.name;
        if (value.startsWith(u'/')) {
            // A host folder that no drive of this machine holds.
            EXPECT_EQ(base, start.state.DESKTOP) << entry.what;
        } else if (base != start.state.DESKTOP) {
            const bool absolute = value.contains(u':') || value.startsWith(u("\\\\"));
            EXPECT_EQ(base, (absolute ? QString() : start.state.KIJUN2) + value + u'\\')
                << entry.what;
            EXPECT_TRUE(sandbox.files().folderExists(base)) << entry.what;
        }
        // Whatever was made outside the base folder is the save base, its parents and what
        // it holds.
        const QString made = QFileInfo(sandbox.files().hostPath(base)).canonicalFilePath();
        for (const QString& changed : changedEntries(before, sandbox.outside())) {
            const QString host = sandbox.host(changed.mid(1), false);
            EXPECT_TRUE(host == made || host.startsWith(made + u'/') ||
                        made.startsWith(host + u'/'))
                << entry.what << ": " << changed.toStdString();
        }
        EXPECT_EQ(sandbox.secretsInside(), QStringList()) << entry.what;
    }
}

// The desktop name of a copy or export link names one new folder on the desktop.
TEST(NamesFromOutside, DesktopCopiesStayOnTheDesktop) {
    expectEveryNameStaysInside(
        u("desk"),
        [](TraversalSandbox& sandbox, const QString&) {
            Start::lay(sandbox, tag("NAME", u("save")));
            TraversalSandbox::put(sandbox.host(u("base/教材/index.html")), "material");
        },
        [](TraversalSandbox& sandbox, const QString& name) {
            Start start(sandbox);
            start.state.VUNOEDIR = sandbox.win(u("base/VUNO"));
            QuietProgress progress;
            for (const QString& VN : {QString(), start.state.VUNOEDIR})
                DTPCOPY(sandbox.win(u("base/教材")), u("教材"), name, VN, start.state,
                        start.platform, progress);
        });
}
