#pragma once

// How the stand-in misbehaves for a test. Set through the environment, for tests only:
//   VUNO_TEST      comma-separated words:
//                    late=N      opens its window N ms late
//                    hidden      creates its window and never shows it
//                    owned       its only window is owned by another window
//                    never       connects to the display and never creates a window
//                    nowindow    runs without the display at all
//                    exit        ends at once
//                    ignoreterm  ignores SIGTERM
//                    maximized   starts maximised
//                    minimized   starts minimised
//                    two         opens a second window above the first
//   VUNO_TEST_LOG  a file that gets the process id, the arguments, the working folder and
//                  monotonic times (exec, start, map, each configure)

#include <QString>
#include <QStringList>

struct TestSwitches {
    int lateMs = 0;
    bool hidden = false, owned = false, never = false, noWindow = false, exitAtOnce = false,
         ignoreTerm = false, maximized = false, minimized = false, two = false;

    static TestSwitches fromEnvironment() {
        TestSwitches s;
        const QStringList words = qEnvironmentVariable("VUNO_TEST").split(QLatin1Char(','));
        for (const QString& word : words) {
            if (word.startsWith(QLatin1String("late="))) s.lateMs = word.mid(5).toInt();
            s.hidden |= word == QLatin1String("hidden");
            s.owned |= word == QLatin1String("owned");
            s.never |= word == QLatin1String("never");
            s.noWindow |= word == QLatin1String("nowindow");
            s.exitAtOnce |= word == QLatin1String("exit");
            s.ignoreTerm |= word == QLatin1String("ignoreterm");
            s.maximized |= word == QLatin1String("maximized");
            s.minimized |= word == QLatin1String("minimized");
            s.two |= word == QLatin1String("two");
        }
        return s;
    }
};
