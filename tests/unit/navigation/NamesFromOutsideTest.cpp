// Names that links, lists and manifests hand over, through the filter and the transfers onto
// real files: each is refused or lands in the folder it is meant for.
#include "fakes/FakePlatform.h"
#include "fakes/QuietOpeners.h"
#include "fakes/TraversalCorpus.h"
#include "navigation/NavigationFilter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

const QString kWeb = QStringLiteral("http://127.0.0.1:9/w/");

// Answers every address with a body, from the event loop, as a server that serves anything.
class ServeEverything : public Transfers {
public:
    explicit ServeEverything(Files& files) : files_(files) {}
    void fetch(const QString&, const QString& file, const QByteArray&, const Progress&,
               const Done& done) override {
        QMetaObject::invokeMethod(
            qApp, [this, file, done] { done(files_.writeAll(file, "from the web")); },
            Qt::QueuedConnection);
    }
    void abortAll() override {}

private:
    Files& files_;
};

class QuietBrowser : public NavigationWindow, public DesktopCopier {
public:
    void DTPCOPY(const QString&, const QString&, const QString&, const QString&) override {}
    void setAddressText(const QString&) override {}
};

// The filter and the transfers of a classroom run, on the sandbox's files: the material lies
// in Z:\base\教材, VUNO in Z:\base\VUNO, the save folder in Z:\base\save.
struct Classroom {
    static void lay(TraversalSandbox& sandbox, const QString&) {
        for (const char* file :
             {"base/教材/page.html", "base/教材/ok.txt", "base/教材/link.jpg", "base/教材/m.css"})
            TraversalSandbox::put(sandbox.host(QString::fromUtf8(file)), "material");
        QDir().mkpath(sandbox.host(QStringLiteral("base/save")));
        QDir().mkpath(sandbox.host(QStringLiteral("base/VUNO/Graphics")));
    }
    explicit Classroom(TraversalSandbox& sandbox) : sandbox(sandbox), serve(sandbox.files()) {
        state.DL = true;
        state.HOZON = QStringLiteral("save");
        state.ZEPAHOZON = sandbox.win(QStringLiteral("base/save")) + u'\\';
        state.VUNOEDIR = sandbox.win(QStringLiteral("base/VUNO"));
        state.VUNOEXE = state.VUNOEDIR + QStringLiteral("\\vuno.exe");
    }
    QString material(const QString& name) const {
        return sandbox.win(QString::fromUtf8("base/教材/")) + u'\\' + name;
    }
    // The browser's form of the material's page, with `rest` behind it.
    QString localLink(const QString& rest) const {
        QString page = sandbox.win(QString::fromUtf8("base/教材/page.html"));
        page.replace(u'\\', u'/');
        return QStringLiteral("file:///") + page + rest;
    }
    void follow(const QString& URL) {
        NavigationRequest request;
        request.URL = URL;
        request.initiator = Initiator::LocalPage;
        request.kind = NavigationKind::Link;
        filter.decide(request);
        settle();
    }
    // Each step of a list or a manifest is queued behind the one before.
    static void settle() {
        for (int round = 0; round < 200; ++round)
            QCoreApplication::processEvents();
    }

    TraversalSandbox& sandbox;
    TestPlatform fakes;
    ServeEverything serve;
    Platform platform{sandbox.files(), fakes.ansi,   fakes.shell,     fakes.processes,
                      serve,           fakes.screen, fakes.clipboard, fakes.dialogs,
                      fakes.feedback,  fakes.desktop};
    MainState state;
    RecordingWindow window;
    QuietBrowser browser;
    QuietOpeners openers;
    TextFiles text{sandbox.files(), fakes.ansi};
    Downloads downloads{state, platform, window, text};
    NavigationFilter filter{state, platform, window, browser, openers, downloads, browser};
};

} // namespace

TEST(NamesFromOutside, ListEntriesAndListFoldersStayInTheSaveFolder) {
    expectEveryNameStaysInside(
        QStringLiteral("base/save"), Classroom::lay,
        [](TraversalSandbox& sandbox, const QString& name) {
            Classroom room(sandbox);
            room.follow(kWeb + QStringLiteral("page.html&&&") + name);
            room.follow(kWeb + QStringLiteral("page.html&&&..") + name);
            room.follow(kWeb + QStringLiteral("page.html&&&ok.txt###") + name);
            room.follow(room.localLink(QStringLiteral("&&&") + name));
            room.follow(room.localLink(QStringLiteral("&&&ok.txt###") + name));
        });
}

TEST(NamesFromOutside, AWebLinksLastSegmentStaysInTheSaveFolder) {
    expectEveryNameStaysInside(
        QStringLiteral("base/save"), Classroom::lay,
        [](TraversalSandbox& sandbox, const QString& name) {
            Classroom room(sandbox);
            for (const char* extension : {"", ".txt", ".vnx", ".zip", ".exe"})
                room.follow(kWeb + name + QLatin1String(extension));
        });
}

TEST(NamesFromOutside, ManifestEntriesStayInVunosFolder) {
    expectEveryNameStaysInside(
        QStringLiteral("base/VUNO"), Classroom::lay,
        [](TraversalSandbox& sandbox, const QString& name) {
            Classroom room(sandbox);
            for (const QString& text :
                 {name + QStringLiteral("#Graphics&"), QStringLiteral("ok.txt#") + name + u'&',
                  QStringLiteral("link.jpg#") + name + u'&'}) {
                room.downloads.VUNOCOPY(room.material(QStringLiteral("m.css")), text);
                room.downloads.VUNODL(kWeb + QStringLiteral("m.css"), text, {});
                Classroom::settle();
            }
        });
}
