// Web or local, and who asked, in the real program: every route by which a web page, a web frame
// or a web server could pass a local project off as its own. Each route runs twice: with the
// hostile part ("file:") and with it taken out ("fiIe:"); both must end alike, as a web link:
// the project is fetched into the save folder and VUNO opens that copy, never the material's
// file of that name.

#include "NavigationFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>
#include <QUrl>

using namespace zepa::e2e;

namespace {

// Name and bytes of every file below `folder`.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(path.mid(folder.size() + 1),
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

// Opens a window once the page has finished loading: the main window's address bar shows the
// loaded page's address at that moment, which would overwrite what the new window wrote there.
const QString kOpenOnceLoaded = QStringLiteral(
    "var go = function () { setTimeout(function () { window.open(%1); }, 500); };"
    "if (document.readyState === 'complete') go(); else window.addEventListener('load', go);");

class WebOrLocalE2E : public NavigationE2E {
protected:
    // The material's own project `name` in an ASCII folder, so that a path carried in an
    // address reads back as it was written.
    void materialProject(const QString& name) {
        layout.write(QStringLiteral("P/lib/") + name + QStringLiteral(".vnx"), "FD local");
    }
    // A web address whose query or fragment holds the local project's file address.
    QString carrier(const QString& name, const QString& scheme, QChar mark = u'?') const {
        QString local = layout.win(QStringLiteral("P/lib/") + name + QStringLiteral(".vnx"));
        local.replace(u'\\', u'/');
        return server.url(QStringLiteral("/x/") + name) + mark + scheme + QStringLiteral(":///") +
               local;
    }
    // What the web serves for the carrier: a page, should the browser show it.
    static Answer webProject(const QString& name) {
        return Answer::with(200, "<title>carrier</title>FD web " + name.toUtf8()).as("text/html");
    }
    QString webCopy(const QString& name) const {
        return layout.host(u("P/作品/") + name + QStringLiteral(".vnx"));
    }
};

} // namespace

TEST_F(WebOrLocalE2E, NoRouteFromTheWebOpensALocalProject) {
    // A second web page, for a history entry to go back to.
    server.answer(QStringLiteral("/w/second.html"),
                  Answer::with(200, driverPage(QStringLiteral("web2"), base())).as("text/html"));
    server.answer(QStringLiteral("/w/frame.html"),
                  Answer::with(200, driverPage(QStringLiteral("wf"), base())).as("text/html"));
    server.answer(QStringLiteral("/clicked"), Answer::with(200, ""));

    struct Route {
        const char* name;
        // Runs the route for project `n` with the carrier's scheme `s`; true when it ran.
        std::function<bool(const QString& n, const QString& s)> run;
    };
    ProgramRun run(display, layout, &opener);
    quint32 window = start(run);
    ASSERT_NE(window, 0u);
    // Each waits for the page loaded anew: the page shown before goes on asking for commands
    // until the engine replaces it, and a command meant for the new page would run there.
    const auto toWeb = [&] {
        const int before = documents(QStringLiteral("web"));
        return command(
                   QStringLiteral("one"),
                   QStringLiteral("location.href = %1;").arg(js(server.url("/w/driver.html")))) &&
               waitFor([&] { return documents(QStringLiteral("web")) > before; }, 20000);
    };
    const auto backHome = [&] {
        // The start page again, as the side bar's first-page button gives it.
        const int before = documents(QStringLiteral("one"));
        const QRect place = screen.geometry(window);
        screen.click(place.x() + place.width() - 30, place.y() + 24 + 6 + 20);
        return waitFor([&] { return documents(QStringLiteral("one")) > before; }, 20000);
    };
    int clicks = 0;
    const auto clickLinkIn = [&](const QString& page, const QString& href, QPoint at) {
        ++clicks;
        const QString mark = QStringLiteral("/clicked?n=%1").arg(clicks);
        if (!command(page, QStringLiteral("var a = document.createElement('a'); a.href = %1; "
                                          "a.textContent = 'click'; a.style = 'position:fixed;"
                                          "left:0;top:0;width:100%;height:100%;background:#fcc';"
                                          " a.onclick = function () { new Image().src = %2; };"
                                          " document.body.appendChild(a);")
                               .arg(js(href), js(server.url(mark)))))
            return false;
        const QRect place = screen.geometry(window);
        screen.click(place.x() + at.x() + clicks % 5, place.y() + at.y());
        return waitFor([&] { return server.requestCount(mark) > 0; }, 20000);
    };
    const auto intoFrame = [&] {
        const int before = documents(QStringLiteral("wf"));
        return command(QStringLiteral("one"),
                       QStringLiteral("document.getElementById('frame').src = %1;")
                           .arg(js(server.url("/w/frame.html")))) &&
               waitFor([&] { return documents(QStringLiteral("wf")) > before; }, 20000);
    };
    const Route routes[] = {
        {"address holding a file address in its query",
         [&](const QString& n, const QString& s) {
             return toWeb() &&
                    command(QStringLiteral("web"),
                            QStringLiteral("location.href = %1;").arg(js(carrier(n, s))));
         }},
        {"address holding a file address in its fragment",
         [&](const QString& n, const QString& s) {
             return toWeb() &&
                    command(QStringLiteral("web"),
                            QStringLiteral("location.href = %1;").arg(js(carrier(n, s, u'#'))));
         }},
        {"web page's own address given a file fragment, then a click",
         [&](const QString& n, const QString& s) {
             return toWeb() &&
                    command(QStringLiteral("web"), QStringLiteral("location.hash = %1;")
                                                       .arg(js(s + QStringLiteral("://x")))) &&
                    clickLinkIn(QStringLiteral("web"), carrier(n, s), {100, 150});
         }},
        {"replaceState to the carrier, then reload",
         [&](const QString& n, const QString& s) {
             return toWeb() && command(QStringLiteral("web"),
                                       QStringLiteral("history.replaceState(null, '', %1); "
                                                      "location.reload();")
                                           .arg(js(carrier(n, s))));
         }},
        {"web frame of the local page: its script navigation",
         [&](const QString& n, const QString& s) {
             return intoFrame() &&
                    command(QStringLiteral("wf"),
                            QStringLiteral("location.href = %1;").arg(js(carrier(n, s))));
         }},
        {"web frame of the local page: a click inside it",
         [&](const QString& n, const QString& s) {
             // The frame stands below the page's heading, at its left.
             return intoFrame() && clickLinkIn(QStringLiteral("wf"), carrier(n, s), {60, 24 + 110});
         }},
        {"a redirect answering the material's web link",
         [&](const QString& n, const QString& s) {
             server.answer(QStringLiteral("/r/") + n, Answer::redirectTo(carrier(n, s).toUtf8()));
             return command(QStringLiteral("one"),
                            QStringLiteral("location.href = %1;").arg(js(server.url("/r/" + n))));
         }},
        {"a meta refresh of a web page the material links to",
         [&](const QString& n, const QString& s) {
             server.answer(QStringLiteral("/m/") + n,
                           Answer::with(200, QStringLiteral("<html><head><meta http-equiv="
                                                            "\"refresh\" content=\"0;url=%1\">"
                                                            "</head></html>")
                                                 .arg(carrier(n, s))
                                                 .toUtf8())
                               .as("text/html"));
             return command(QStringLiteral("one"),
                            QStringLiteral("location.href = %1;").arg(js(server.url("/m/" + n))));
         }},
        {"a web page's form sent by POST",
         [&](const QString& n, const QString& s) {
             return toWeb() &&
                    command(QStringLiteral("web"),
                            QStringLiteral("var f = document.createElement('form'); f.method = "
                                           "'post'; f.action = %1; document.body.appendChild(f);"
                                           " f.submit();")
                                .arg(js(carrier(n, s))));
         }},
        {"window.open into the address bar, then URLを開く",
         [&](const QString& n, const QString& s) {
             if (!toWeb() ||
                 !command(QStringLiteral("web"), kOpenOnceLoaded.arg(js(carrier(n, s)))))
                 return false;
             const quint32 opened = screen.waitForWindow(QStringLiteral("carrier"), 20000);
             if (opened == 0 || !screen.closeWindow(opened)) return false;
             const QRect place = screen.geometry(window);
             // "URLを開く", first of the three buttons at the right of the address bar.
             screen.click(place.right() - 4 - 2 * 23 - 14 + ++clicks % 7, place.y() + 12);
             return true;
         }},
    };

    const QString vunoFolder = layout.host(QStringLiteral("P/VUNO"));
    const QString saveFolder = layout.host(u("P/作品"));
    int index = 0;
    for (const Route& route : routes)
        for (const QString& scheme : {QStringLiteral("file"), QStringLiteral("fiIe")}) {
            const QString n =
                QStringLiteral("c%1%2").arg(++index).arg(scheme == u"file" ? "" : "t");
            SCOPED_TRACE(
                QStringLiteral("%1 (%2)").arg(QString::fromUtf8(route.name), scheme).toStdString());
            materialProject(n);
            server.answer(QStringLiteral("/x/") + n, webProject(n));
            const auto vunoBefore = snapshot(vunoFolder);
            const auto savedBefore = snapshot(saveFolder);
            const QStringList openedBefore = opener.opened();
            const int projectsBefore = int(vunoProjects().size());
            ASSERT_TRUE(backHome()) << run.output().toStdString();
            if (!route.run(n, scheme)) {
                ADD_FAILURE() << "the route did not run";
                endVunos();
                continue;
            }
            // What ran: VUNO, once, with the save folder's copy of the web's project.
            EXPECT_TRUE(waitFor([&] { return vunoProjects().size() > projectsBefore; }, 20000))
                << run.output().toStdString();
            EXPECT_EQ(vunoProjects().mid(projectsBefore), QStringList{webCopy(n)});
            // What changed: that copy alone, in the save folder; nothing in VUNO's folder.
            auto saved = snapshot(saveFolder);
            saved.remove(n + QStringLiteral(".vnx"));
            EXPECT_EQ(saved, savedBefore);
            EXPECT_EQ(layout.read(u("P/作品/") + n + QStringLiteral(".vnx")), webProject(n).body);
            EXPECT_EQ(snapshot(vunoFolder), vunoBefore);
            EXPECT_EQ(opener.opened(), openedBefore);
            endVunos();
        }

    // A web frame's "@" link: what the desktop's opener gets is the web address, never the
    // material's file; with or without the hostile part.
    for (const QString& scheme : {QStringLiteral("file"), QStringLiteral("fiIe")}) {
        SCOPED_TRACE(scheme.toStdString());
        const QString n = QStringLiteral("at") + scheme;
        materialProject(n);
        const int openedBefore = int(opener.opened().size());
        ASSERT_TRUE(backHome());
        ASSERT_TRUE(intoFrame());
        ASSERT_TRUE(
            command(QStringLiteral("wf"),
                    QStringLiteral("location.href = %1;").arg(js(carrier(n, scheme) + u'@'))));
        ASSERT_TRUE(waitFor([&] { return opener.opened().size() > openedBefore; }, 20000));
        const QString opened = opener.opened().last();
        EXPECT_TRUE(opened.startsWith(server.url(QStringLiteral("/x/")))) << opened.toStdString();
    }

    // Back from the web to the material's page by other means than the side bar (the mouse's
    // back button reaches the engine as a page's step would): the page the browser showed
    // before comes back.
    {
        ASSERT_TRUE(backHome());
        ASSERT_TRUE(toWeb());
        const int before = documents(QStringLiteral("one"));
        ASSERT_TRUE(command(QStringLiteral("web"), QStringLiteral("history.back();")));
        EXPECT_TRUE(waitFor([&] { return documents(QStringLiteral("one")) > before; }, 20000))
            << run.output().toStdString();
    }

    // An address that a web page wrote into the address bar is not clipped, hostile or not: it
    // would open at the next start with no click. The next start opens the start page.
    for (const QString& scheme : {QStringLiteral("file"), QStringLiteral("fiIe")}) {
        SCOPED_TRACE(scheme.toStdString());
        const QString n = QStringLiteral("clip") + scheme;
        materialProject(n);
        server.answer(QStringLiteral("/x/") + n, webProject(n));
        ASSERT_TRUE(backHome());
        ASSERT_TRUE(toWeb());
        ASSERT_TRUE(command(QStringLiteral("web"), kOpenOnceLoaded.arg(js(carrier(n, scheme)))));
        const quint32 opened = screen.waitForWindow(QStringLiteral("carrier"), 20000);
        ASSERT_NE(opened, 0u);
        ASSERT_TRUE(screen.closeWindow(opened));
        const qsizetype refusals = run.output().count("Clip refused");
        const QRect place = screen.geometry(window);
        screen.click(place.right() - 4 - 23 - 14 + ++clicks % 7, place.y() + 12);
        EXPECT_TRUE(waitFor([&] { return run.output().count("Clip refused") > refusals; }, 20000));
        EXPECT_FALSE(layout.exists(u("P/作品/clip.txt")));
        ASSERT_TRUE(screen.closeWindow(window));
        ASSERT_TRUE(run.waitForExit(20000));

        const int projectsBefore = int(vunoProjects().size());
        const int startsBefore = polled(QStringLiteral("one"));
        run.start(program, layout.host(QStringLiteral("P")));
        window = screen.waitForWindow(layout.win(u("P/作品/")), kStartTimeout);
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(waitFor([&] { return polled(QStringLiteral("one")) > startsBefore + 3; },
                            kStartTimeout));
        EXPECT_EQ(vunoProjects().size(), projectsBefore);
        endVunos();
        QFile::remove(layout.host(u("P/作品/clip.txt")));
    }
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000));
}
