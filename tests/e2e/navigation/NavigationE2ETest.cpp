// The navigation filter in the real program: the real browser under Xvfb, pages whose scripts
// navigate as the test tells them, a scripted HTTP server on 127.0.0.1, the stand-in VUNO and a
// stub of the desktop's opener.

#include "LauncherDesktop.h"
#include "NavigationFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <gtest/gtest.h>

using namespace zepa::e2e;

TEST_F(NavigationE2E, LinksOfEveryKindFromLocalAndWebPages) {
    ProgramRun run(display, layout, &opener);
    const quint32 window = start(run);
    ASSERT_NE(window, 0u);

    // A web project: one fetch as "MyApp" into the save folder, VUNO opens the stored file, and
    // the browser never asks for it itself.
    server.answer(QStringLiteral("/w/p.vnx"), Answer::with(200, "FD 20"));
    ASSERT_TRUE(command(QStringLiteral("one"),
                        QStringLiteral("location.href = %1;").arg(js(server.url("/w/p.vnx")))));
    ASSERT_TRUE(waitFor([&] { return vunoProjects().size() == 1; }, 20000))
        << run.output().toStdString();
    EXPECT_EQ(vunoProjects(), QStringList{layout.host(u("P/作品/p.vnx"))});
    EXPECT_EQ(layout.read(u("P/作品/p.vnx")), "FD 20");
    const int pollsAfter = polled(QStringLiteral("one"));
    ASSERT_TRUE(waitFor([&] { return polled(QStringLiteral("one")) > pollsAfter + 5; }, 10000));
    ASSERT_EQ(server.requestCount(QStringLiteral("/w/p.vnx")), 1);
    for (const auto& request : server.requests())
        if (request.path == QStringLiteral("/w/p.vnx")) {
            EXPECT_EQ(request.userAgent, "MyApp");
        }

    // A project link inside a frame opens VUNO too; the page stays.
    ASSERT_TRUE(command(
        QStringLiteral("one"),
        QStringLiteral("document.getElementById('frame').src = %1;").arg(js(u("教材/frame.vnx")))));
    ASSERT_TRUE(waitFor([&] { return vunoProjects().size() == 2; }, 20000))
        << run.output().toStdString();
    EXPECT_EQ(vunoProjects().last(), layout.host(u("P/教材/frame.vnx")));
    // Without a window manager the stand-ins' windows lie over ZEPA's, where the pupil's
    // clicks below go.
    endVunos();

    // Material with "%20" in its name is stored under its decoded name and opened.
    server.answer(QStringLiteral("/w/a%20b.txt"), Answer::with(200, "words"));
    ASSERT_TRUE(command(QStringLiteral("one"),
                        QStringLiteral("location.href = %1;").arg(js(server.url("/w/a%20b.txt")))));
    ASSERT_TRUE(waitFor([&] { return !opener.opened().isEmpty(); }, 20000));
    EXPECT_EQ(layout.read(u("P/作品/a b.txt")), "words");
    EXPECT_EQ(QUrl::fromPercentEncoding(opener.opened().first().toUtf8()),
              QStringLiteral("file://") + layout.host(u("P/作品/a b.txt")));

    // A link that asks for a new window, clicked by the pupil, gets a plain browser window;
    // the main one stays.
    ASSERT_TRUE(command(QStringLiteral("one"),
                        QStringLiteral("var a = document.createElement('a'); a.href = %1; "
                                       "a.target = '_blank'; a.textContent = 'new window'; "
                                       "a.style = 'position:fixed;left:0;top:0;width:100%;"
                                       "height:100%;background:#fcc'; "
                                       "document.body.appendChild(a);")
                            .arg(js(server.url("/w/blank.html")))));
    const QRect place = screen.geometry(window);
    // Away from the wait notice in the middle.
    screen.click(place.x() + 100, place.y() + 150);
    const quint32 blank = screen.waitForWindow(QStringLiteral("blank target"), 20000);
    EXPECT_NE(blank, 0u);
    EXPECT_FALSE(screen.windowsNamed(layout.win(u("P/作品/"))).isEmpty());
    if (blank != 0) {
        EXPECT_TRUE(screen.closeWindow(blank));
    }

    // Back and forward after two pages.
    ASSERT_TRUE(command(QStringLiteral("one"), QStringLiteral("location.href = 'two.html';")));
    ASSERT_TRUE(waitFor([&] { return polled(QStringLiteral("two")) > 0; }, 20000));
    int before = polled(QStringLiteral("one"));
    clickSideBar(window, 71);
    EXPECT_TRUE(waitFor([&] { return polled(QStringLiteral("one")) > before; }, 20000))
        << "back did not return to the first page";
    before = polled(QStringLiteral("two"));
    clickSideBar(window, 201);
    EXPECT_TRUE(waitFor([&] { return polled(QStringLiteral("two")) > before; }, 20000))
        << "forward did not return to the second page";

    // A page from the web: local projects, programs and Windows paths start nothing and
    // write nothing.
    ASSERT_TRUE(
        command(QStringLiteral("two"),
                QStringLiteral("location.href = %1;").arg(js(server.url("/w/driver.html")))));
    ASSERT_TRUE(waitFor([&] { return polled(QStringLiteral("web")) > 0; }, 20000));
    const QStringList savedBefore = QDir(layout.host(u("P/作品"))).entryList(QDir::Files);
    const QString localProject = QStringLiteral("file://") + layout.host(u("P/教材/しかく.vnx"));
    const QString localProgram = QStringLiteral("file://") + layout.host(u("P/教材/tool.exe"));
    const QString windowsProgram = layout.win(u("P/教材/tool.exe")) + u'@';
    for (const QString& target : {localProject, localProgram, windowsProgram})
        ASSERT_TRUE(
            command(QStringLiteral("web"), QStringLiteral("location.href = %1;").arg(js(target))))
            << target.toStdString();
    const int webPolls = polled(QStringLiteral("web"));
    ASSERT_TRUE(waitFor([&] { return polled(QStringLiteral("web")) > webPolls + 10; }, 20000))
        << "the web page went away";
    EXPECT_EQ(vunoProjects().size(), 2)
        << vunoProjects().join(u' ').toStdString() << run.output().toStdString();
    EXPECT_FALSE(layout.exists(u("P/教材/tool-ran")));
    EXPECT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(QDir(layout.host(u("P/作品"))).entryList(QDir::Files), savedBefore);

    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000));
}

// Fetches that fail (an error page, an answer cut off mid-body) leave nothing behind, and the
// browser then tries the link itself; a slow answer arrives whole and opens.
TEST_F(NavigationE2E, FailedFetchesLetTheBrowserTryTheLinkSlowOnesArriveWhole) {
    ProgramRun run(display, layout, &opener);
    const quint32 window = start(run);
    ASSERT_NE(window, 0u);

    QByteArray slowBody;
    for (int i = 0; i < 4000; ++i)
        slowBody += char('a' + i % 26);
    server.answer(QStringLiteral("/w/slow.txt"), Answer::with(200, slowBody).slow(500, 100));
    ASSERT_TRUE(command(QStringLiteral("one"),
                        QStringLiteral("location.href = %1;").arg(js(server.url("/w/slow.txt")))));
    ASSERT_TRUE(waitFor([&] { return !opener.opened().isEmpty(); }, 20000));
    EXPECT_EQ(layout.read(u("P/作品/slow.txt")), slowBody);

    const struct {
        const char* path;
        Answer answer;
    } failures[] = {
        {"/w/e404.vnx", Answer::with(404, "<title>404</title>missing").as("text/html")},
        {"/w/e500.vnx", Answer::with(500, "<title>500</title>broken").as("text/html")},
        {"/w/drop.vnx",
         Answer::with(200, QByteArray(100000, 'x')).droppedAfter(30000).as("text/html")},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.path);
        const QString path = QString::fromLatin1(failure.path);
        server.answer(path, failure.answer);
        ASSERT_TRUE(command(QStringLiteral("one"),
                            QStringLiteral("location.href = %1;").arg(js(server.url(path)))));
        // The filter's fetch as "MyApp", then the browser's own request.
        ASSERT_TRUE(waitFor([&] { return server.requestCount(path) == 2; }, 20000));
        std::vector<QByteArray> agents;
        for (const auto& request : server.requests())
            if (request.path == path) agents.push_back(request.userAgent);
        EXPECT_EQ(agents.front(), "MyApp");
        EXPECT_NE(agents.back(), "MyApp");
        EXPECT_FALSE(layout.exists(QStringLiteral("P/") + u("作品/") + path.mid(3)));
        // Back to the page that gives the commands, once the browser has left it.
        int before = polled(QStringLiteral("one"));
        ASSERT_TRUE(waitFor(
            [&] {
                QThread::msleep(700);
                const int now = polled(QStringLiteral("one"));
                const bool quiet = now == before;
                before = now;
                return quiet;
            },
            20000));
        clickSideBar(window, 71);
        ASSERT_TRUE(waitFor([&] { return polled(QStringLiteral("one")) > before; }, 20000));
    }
    EXPECT_TRUE(vunoProjects().isEmpty());
    EXPECT_EQ(QDir(layout.host(u("P/作品"))).entryList(QDir::Files),
              QStringList{QStringLiteral("slow.txt")});
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000));
}

// A page from the web, clicked by a pupil's real mouse or run by its scripts, reaches nothing
// local in any spelling of a path; documents open as documents whatever their bits or their
// bytes, and nothing goes to wine unasked.
TEST_F(NavigationE2E, AWebPageReachesNothingLocalAndDocumentsOpenAsDocuments) {
    // A wine that records what it is asked to run.
    const QString wineLog = opener.binFolder() + QStringLiteral("/wine.log");
    QFile wine(opener.binFolder() + QStringLiteral("/wine"));
    ASSERT_TRUE(wine.open(QIODevice::WriteOnly));
    wine.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/wine.log\"\n");
    wine.close();
    wine.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A text with an execute bit, as every file on a DVD or a share has one.
    layout.write(u("P/教材/notes.txt"), "words\n");
    QFile::setPermissions(layout.host(u("P/教材/notes.txt")),
                          QFile::Permissions(0x7755)); // rwxr-xr-x
    // A script that leaves a mark when it runs, named as a document.
    layout.write(u("P/教材/tool.sh"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/tool-ran\"\n");
    QFile::setPermissions(layout.host(u("P/教材/tool.sh")), QFile::Permissions(0x7755));
    // A page planted in the save folder that reports its own load.
    layout.write(u("P/作品/evil.html"), QStringLiteral("<html><body><img src=\"%1\"></body></html>")
                                            .arg(server.url(QStringLiteral("/evil-loaded")))
                                            .toUtf8());
    const QByteArray mz = QByteArray("MZ\x90\x00", 4) + QByteArray(200, '\0');
    server.answer(QStringLiteral("/w/readme.txt"), Answer::with(200, mz));
    server.answer(QStringLiteral("/clicked"), Answer::with(200, ""));

    ProgramRun run(display, layout, &opener);
    const quint32 window = start(run);
    ASSERT_NE(window, 0u);

    // The material's own document with an execute bit opens in its viewer.
    ASSERT_TRUE(
        command(QStringLiteral("one"), QStringLiteral("location.href = '教材/notes.txt';")));
    ASSERT_TRUE(waitFor([&] { return opener.opened().size() == 1; }, 20000))
        << run.output().toStdString();
    EXPECT_EQ(QUrl::fromPercentEncoding(opener.opened().first().toUtf8()),
              QStringLiteral("file://") + layout.host(u("P/教材/notes.txt")));

    // To the web.
    ASSERT_TRUE(
        command(QStringLiteral("one"),
                QStringLiteral("location.href = %1;").arg(js(server.url("/w/driver.html")))));
    ASSERT_TRUE(waitFor([&] { return polled(QStringLiteral("web")) > 0; }, 20000));

    // A web file that starts with "MZ" but is named as a text is fetched and shown as a text.
    ASSERT_TRUE(
        command(QStringLiteral("web"),
                QStringLiteral("location.href = %1;").arg(js(server.url("/w/readme.txt")))));
    ASSERT_TRUE(waitFor([&] { return opener.opened().size() == 2; }, 20000))
        << run.output().toStdString();
    EXPECT_EQ(layout.read(u("P/作品/readme.txt")), mz);
    EXPECT_EQ(QUrl::fromPercentEncoding(opener.opened().last().toUtf8()),
              QStringLiteral("file://") + layout.host(u("P/作品/readme.txt")));
    const QStringList savedBefore = QDir(layout.host(u("P/作品"))).entryList(QDir::Files);

    // Every spelling of a local target, as a link that the pupil clicks and as a script's
    // navigation.
    QString forward = layout.win(u("P/教材/tool.exe"));
    forward.replace(u'\\', u'/');
    const QString lowerDrive = u'z' + forward.mid(1);
    QString evil = layout.win(u("P/作品/evil.html"));
    evil.replace(u'\\', u'/');
    const QStringList targets = {
        lowerDrive + u'@',
        u'z' + QString(layout.win(u("P/教材/tool.sh"))).replace(u'\\', u'/').mid(1) + u'@',
        layout.win(u("P/教材/tool.exe")) + u'@',
        QStringLiteral("\\\\127.0.0.1\\share\\tool.exe@"),
        QStringLiteral("file://") + layout.host(u("P/教材/tool.exe")),
        QStringLiteral("file:///") + forward + u'@',
        u'z' + evil.mid(1) + QStringLiteral("?.vnx"),
        evil + QStringLiteral("?.vnx"),
    };
    const QRect place = screen.geometry(window);
    int clicks = 0;
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        ++clicks;
        ASSERT_TRUE(command(
            QStringLiteral("web"),
            QStringLiteral("var a = document.createElement('a'); a.id = 'hostile'; a.href = %1; "
                           "a.textContent = 'click'; a.style = 'position:fixed;left:0;top:0;"
                           "width:100%;height:100%;background:#fcc'; a.onclick = function () "
                           "{ new Image().src = %2; }; document.body.appendChild(a);")
                .arg(js(target), js(server.url(QStringLiteral("/clicked?n=%1").arg(clicks))))));
        screen.click(place.x() + 100, place.y() + 150);
        ASSERT_TRUE(waitFor(
            [&] { return server.requestCount(QStringLiteral("/clicked?n=%1").arg(clicks)) > 0; },
            20000));
        // The page is still there and answers its next command.
        ASSERT_TRUE(command(QStringLiteral("web"),
                            QStringLiteral("document.getElementById('hostile').remove();")));
        ASSERT_TRUE(
            command(QStringLiteral("web"), QStringLiteral("location.href = %1;").arg(js(target))));
    }
    // Long enough for anything that was let through to have happened.
    const int webPolls = polled(QStringLiteral("web"));
    ASSERT_TRUE(waitFor([&] { return polled(QStringLiteral("web")) > webPolls + 10; }, 20000))
        << "the web page went away";

    EXPECT_FALSE(layout.exists(u("P/教材/tool-ran")));
    EXPECT_EQ(server.requestCount(QStringLiteral("/evil-loaded")), 0);
    // "\\127.0.0.1\share\..." on a web page is that server's web address to Chromium, which
    // "@" may hand to the system's browser; nothing local was opened.
    QStringList local;
    for (const QString& opened : opener.opened())
        if (!opened.startsWith(QLatin1String("http://127.0.0.1/"))) local << opened;
    EXPECT_EQ(local.size(), 2) << opener.opened().join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(wineLog));
    EXPECT_TRUE(vunoProjects().isEmpty());
    EXPECT_EQ(QDir(layout.host(u("P/作品"))).entryList(QDir::Files), savedBefore);

    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000));
}

// A web list stores a program named as VUNO's and a manifest that names it in the save folder;
// the manifest, opened from there, adds files to VUNO's folder but never replaces VUNO.
TEST_F(NavigationE2E, AManifestFromTheSaveFolderNeverReplacesVunosProgram) {
    const QByteArray vuno = layout.read(QStringLiteral("P/VUNO/vuno.exe"));
    ASSERT_FALSE(vuno.isEmpty());
    const QByteArray mz = QByteArray("MZ\x90\x00", 4) + QByteArray(200, '\0');
    server.answer(QStringLiteral("/w/a.vnx"), Answer::with(200, "FD 1"));
    server.answer(QStringLiteral("/w/vuno.exe"), Answer::with(200, mz));
    server.answer(QStringLiteral("/w/m.css"), Answer::with(200, "vuno.exe#&"));
    server.answer(QStringLiteral("/w/new.txt"), Answer::with(200, "new"));
    server.answer(QStringLiteral("/w/n.css"), Answer::with(200, "new.txt#&"));

    ProgramRun run(display, layout, &opener);
    const quint32 window = start(run);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(command(QStringLiteral("one"),
                        QStringLiteral("location.href = %1;")
                            .arg(js(server.url("/w/a.vnx") +
                                    QStringLiteral("&&&vuno.exe&&&m.css&&&new.txt&&&n.css")))));
    ASSERT_TRUE(waitFor([&] { return vunoProjects().size() == 1; }, 20000))
        << run.output().toStdString();
    EXPECT_TRUE(layout.read(u("P/作品/vuno.exe")) == mz);
    EXPECT_EQ(layout.read(u("P/作品/m.css")), "vuno.exe#&");

    // The hostile manifest first, then its harmless twin: once the twin's file is in VUNO's
    // folder, the first one has been handled.
    ASSERT_TRUE(command(QStringLiteral("one"), QStringLiteral("location.href = '作品/m.css';")));
    ASSERT_TRUE(command(QStringLiteral("one"), QStringLiteral("location.href = '作品/n.css';")));
    ASSERT_TRUE(waitFor([&] { return layout.exists(QStringLiteral("P/VUNO/new.txt")); }, 20000))
        << run.output().toStdString();
    EXPECT_EQ(layout.read(QStringLiteral("P/VUNO/new.txt")), "new");
    EXPECT_TRUE(layout.read(QStringLiteral("P/VUNO/vuno.exe")) == vuno)
        << "VUNO's program was replaced";
    endVunos();
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000));
}

// A web program whose name holds a right-to-left override ("run<U+202E>fdp.exe" shows as
// "runexe.pdf") is neither fetched nor offered; its twin without the mark starts after the
// pupil's yes, as always.
TEST_F(NavigationE2E, AWebProgramWhoseNameHidesCharactersIsRefusedItsTwinStartsAfterTheQuestion) {
    const QString hostile = QStringLiteral("/w/run%E2%80%AEfdp.exe");
    server.answer(hostile, Answer::with(200, "#!/bin/sh\ntouch \"$(dirname \"$0\")/bidi-ran\"\n"));
    server.answer(QStringLiteral("/w/run.exe"),
                  Answer::with(200, "#!/bin/sh\ntouch \"$(dirname \"$0\")/run-ran\"\n"));

    ProgramRun run(display, layout, &opener);
    const quint32 window = start(run);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(command(QStringLiteral("one"),
                        QStringLiteral("location.href = %1;").arg(js(server.url(hostile)))));
    ASSERT_TRUE(command(QStringLiteral("one"),
                        QStringLiteral("location.href = %1;").arg(js(server.url("/w/run.exe")))));
    const quint32 question = screen.waitForWindowTitled(QStringLiteral("ZEPA"), 20000);
    ASSERT_NE(question, 0u) << run.output().toStdString();
    screen.pressKey(question, QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return layout.exists(u("P/作品/run-ran")); }, 20000))
        << run.output().toStdString();

    EXPECT_EQ(server.requestCount(hostile), 0);
    EXPECT_FALSE(layout.exists(u("P/作品/bidi-ran")));
    EXPECT_EQ(QDir(layout.host(u("P/作品"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("run-ran"), QStringLiteral("run.exe")}));
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000));
}
