#pragma once

// The navigation filter's end-to-end fixture: the real program on a driver page whose scripts
// navigate as the test tells them, a scripted HTTP server on 127.0.0.1, the stand-in VUNO and a
// stub of the desktop's opener.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "fakes/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>

namespace zepa::e2e {

using zepa::testing::ScriptedHttpServer;
using Answer = ScriptedHttpServer::Answer;

inline const int kStartTimeout = 60000;

inline QString u(const char* text) {
    return QString::fromUtf8(text);
}

// A page that asks the server for its next command every 40 ms and runs each one once. A
// command names the page it is meant for, so that the page a command opened does not run it
// again. Each load of the page asks under a name of its own (`doc`), so that a test can tell
// the page loaded anew from the one that was shown already. It asks only once it has loaded:
// the engine takes a navigation that a script starts while its page is still loading for a
// redirect that replaces the page's entry in the history, where a test means to add one.
inline QByteArray driverPage(const QString& name, const QString& server) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
               "<body><h1>%1</h1><iframe id=\"frame\" width=\"300\" height=\"80\"></iframe>"
               "<script>\n"
               "var PAGE = '%1', DOC = Math.random().toString(36).slice(2), done = {};\n"
               "function run(id, page, command) {\n"
               "  if (page !== PAGE || done[id]) return;\n"
               "  done[id] = 1;\n"
               "  new Image().src = '%2/ran?page=' + PAGE + '&id=' + id;\n"
               "  command();\n"
               "}\n"
               "function poll() {\n"
               "  var s = document.createElement('script');\n"
               "  s.src = '%2/cmd?page=' + PAGE + '&doc=' + DOC + '&t=' + Date.now();\n"
               "  s.onload = s.onerror = function () { s.remove(); setTimeout(poll, 40); };\n"
               "  document.body.appendChild(s);\n"
               "}\n"
               "if (document.readyState === 'complete') poll();\n"
               "else window.addEventListener('load', poll);\n"
               "</script></body></html>")
        .arg(name, server)
        .toUtf8();
}

// JavaScript text of a string.
inline QString js(QString text) {
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + text + u'\'';
}

class NavigationE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        log = layout.host(QStringLiteral("vuno.log"));
        qputenv("VUNO_TEST_LOG", log.toUtf8());
        qunsetenv("VUNO_TEST");
        server.answer(QStringLiteral("/cmd"), Answer::with(200, "").as("text/javascript"));
        layout.vuno(QStringLiteral("P"),
                    u("<TATE>700</TATE><YOKO>900</YOKO><OPEN1>index.html</OPEN1>"
                      "<NAME>作品</NAME>"));
        layout.write(QStringLiteral("P/index.html"), driverPage(QStringLiteral("one"), base()));
        layout.write(QStringLiteral("P/two.html"), driverPage(QStringLiteral("two"), base()));
        layout.write(u("P/教材/frame.vnx"), "FD 5");
        layout.write(u("P/教材/しかく.vnx"), "FD 10");
        // A program that leaves a mark when it runs.
        layout.write(u("P/教材/tool.exe"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/tool-ran\"\n");
        QFile::setPermissions(layout.host(u("P/教材/tool.exe")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        server.answer(QStringLiteral("/w/driver.html"),
                      Answer::with(200, driverPage(QStringLiteral("web"), base())).as("text/html"));
        server.answer(QStringLiteral("/w/blank.html"),
                      Answer::with(200, "<html><head><title>blank target</title></head>"
                                        "<body>new window</body></html>")
                          .as("text/html"));
        program = layout.program(QStringLiteral("P/zepa"));
    }
    void TearDown() override {
        endVunos();
        qunsetenv("VUNO_TEST_LOG");
    }
    void endVunos() { endStandIns(log, screen); }

    QString base() const { return server.url(QString()); }

    // Starts ZEPA on the driver page and waits until that page asks for commands.
    quint32 start(ProgramRun& run) {
        run.start(program, layout.host(QStringLiteral("P")));
        const quint32 window = screen.waitForWindow(layout.win(u("P/作品/")), kStartTimeout);
        EXPECT_NE(window, 0u) << run.output().toStdString();
        EXPECT_TRUE(waitFor([&] { return polled(QStringLiteral("one")) > 0; }, kStartTimeout))
            << run.output().toStdString();
        return window;
    }

    // Has page `page` run `command` (JavaScript) once; true when it did.
    bool command(const QString& page, const QString& code) {
        const int id = ++commands_;
        server.answer(QStringLiteral("/cmd"),
                      Answer::with(200, QStringLiteral("run(%1, '%2', function () { %3 });")
                                            .arg(id)
                                            .arg(page, code)
                                            .toUtf8())
                          .as("text/javascript"));
        const QString ran = QStringLiteral("/ran?page=%1&id=%2").arg(page).arg(id);
        const bool done = waitFor([&] { return server.requestCount(ran) > 0; }, 20000);
        server.answer(QStringLiteral("/cmd"), Answer::with(200, "").as("text/javascript"));
        return done;
    }

    // How often page `page` has asked for a command so far.
    int polled(const QString& page) const {
        int count = 0;
        const QString prefix = QStringLiteral("/cmd?page=") + page + u'&';
        for (const auto& request : server.requests())
            count += request.path.startsWith(prefix) ? 1 : 0;
        return count;
    }

    // How many loads of page `page` have asked for a command so far.
    int documents(const QString& page) const {
        QSet<QString> seen;
        const QString prefix = QStringLiteral("/cmd?page=") + page + QStringLiteral("&doc=");
        for (const auto& request : server.requests())
            if (request.path.startsWith(prefix))
                seen.insert(request.path.mid(prefix.size()).section(u'&', 0, 0));
        return int(seen.size());
    }

    QStringList vunoProjects() const {
        return logLines(log, QStringLiteral("arg")).filter(u(".vnx"));
    }

    // Clicks a side-bar button of the main window by its place in the bar.
    void clickSideBar(quint32 window, int top) {
        const QRect place = screen.geometry(window);
        screen.click(place.x() + place.width() - 20, place.y() + 24 + top + 20);
    }

    Xvfb display;
    Layout layout;
    ScriptedHttpServer server;
    StubOpener opener;
    Screen screen{display};
    QString log;
    QString program;
    int commands_ = 0;
};

} // namespace zepa::e2e
