#include "MainWindowFixture.h"
#include "fakes/TempDir.h"
#include "fakes/TestMainWindow.h"
#include "fakes/TextMatchers.h"
#include "fakes/Widgets.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace zepa;
using namespace zepa::testing;

using MainWindowTest = MainWindowParts;

TEST_F(MainWindowTest, DelayedCloseHappensOnce15SecondsAfterTheFirstCall) {
    // Not shown, so that no start-up runs; the close handler's goodbye notice marks the close.
    TestMainWindow mainWindow(state, text, test.platform());
    TForm1& form = mainWindow.form;
    TForm2 notice(test.feedback);
    mainWindow.notice = &notice;
    QElapsedTimer clock;
    clock.start();
    form.OWARI();
    QTest::qWait(1000);
    form.OWARI();
    while (!notice.isVisible() && clock.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_EQ(child<QLabel>(notice, "Label1").text(), QString::fromUtf8("おわります"));
    EXPECT_GE(clock.elapsed(), 1450);
    EXPECT_LT(clock.elapsed(), 2400) << "the second call did not restart the count";
    EXPECT_FALSE(child<QTimer>(form, "Timer2").isActive());
    child<QTimer>(notice, "Timer1").stop();
}

TEST_F(MainWindowTest, OuterSizeAndButtonPlaces) {
    TestMainWindow mainWindow(state, text, test.platform());
    TForm1& form = mainWindow.form;
    form.show();
    form.setOuterHeight(700);
    form.setOuterWidth(900);
    EXPECT_EQ(form.frameGeometry().size(), QSize(900, 700));
    const int w = form.width(), h = form.height();
    EXPECT_EQ(child<QFrame>(form, "Panel2").geometry(), QRect(w - 40, 24, 40, h - 24));
    EXPECT_EQ(child<QFrame>(form, "Panel1").geometry(), QRect(0, 24, w - 40, h - 24));
    // The browser takes its room with the first navigation, its own border outside its panel.
    EXPECT_TRUE(child<WebBrowser>(form, "WebBrowser1").size().isEmpty());
    form.navigate(QStringLiteral("about:blank"));
    EXPECT_EQ(child<WebBrowser>(form, "WebBrowser1").geometry(), QRect(-2, -2, w - 36, h - 20));
    EXPECT_EQ(child<QToolButton>(form, "SpeedButton8").y(), h - 24 - 43)
        << "kept at the bottom edge";
    EXPECT_EQ(child<QToolButton>(form, "SpeedButton13").geometry(),
              child<QToolButton>(form, "SpeedButton14").geometry());
    // The three right-hand address-bar buttons keep their distance to the right edge.
    const int before = form.width() - child<QToolButton>(form, "SpeedButton10").x();
    form.setOuterWidth(1000);
    EXPECT_EQ(form.width() - child<QToolButton>(form, "SpeedButton10").x(), before);
    EXPECT_EQ(child<QToolButton>(form, "SpeedButton1").toolTip(),
              QString::fromUtf8("最初のページ"));
    EXPECT_EQ(child<QToolButton>(form, "SpeedButton8").toolTip(), QString::fromUtf8("線画"));
}

TEST_F(MainWindowTest, WaitNoticeThroughTheMainWindow) {
    TestMainWindow mainWindow(state, text, test.platform());
    TForm1& form = mainWindow.form;
    TForm2 notice(test.feedback);
    mainWindow.notice = &notice;
    form.MATE(QString::fromUtf8("はじめます・・・"), "NEW1.vnx");
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(child<QLabel>(notice, "Label2").text(), "NEW1.vnx");
    child<QTimer>(notice, "Timer1").stop();
    notice.hide();
}

// ZEPA's own words, in Japanese under every locale, naming the file, and the tag, its line and
// the value where one is wrong; the window stays as the start-up left it.
TEST_F(MainWindowTest, StartupFailuresShowAnErrorBoxNamingTheFileOrValue) {
    TempDir dir;
    dir.write("P/VUNO/vuno.exe", "x");
    dir.write("P/VUNO/Vuno.ini", "Hiragana");
    const QString settings = dir.win(QString::fromUtf8("P\\VUNO\\ZEPAの設定.txt"));
    const QString savedCwd = QDir::currentPath();
    QDir::setCurrent(dir.host("P")); // the read-only test leaves its folder here
    struct Case {
        const char* settings; // nullptr: no settings file
        QString error;
    };
    const Case cases[] = {
        {nullptr, QStringLiteral("設定ファイル「%1」がないか、開けません。").arg(settings)},
        {"<OPEN1>index.html</OPEN1>\r\n<TATE>７２０</TATE><YOKO>1024</YOKO>",
         QStringLiteral("設定ファイル「%1」の 2 行目：<TATE> の「７２０」は数ではありません。"
                        "半角の数字で書いてください。")
             .arg(settings)},
        {"<TATE>600</TATE>\r\n\r\n<YOKO>wide</YOKO>",
         QStringLiteral("設定ファイル「%1」の 3 行目：<YOKO> の「wide」は数ではありません。"
                        "半角の数字で書いてください。")
             .arg(settings)},
        {"<TATE>600</TATE><YOKO></YOKO>",
         QStringLiteral("設定ファイル「%1」の 1 行目：<YOKO> に数が書かれていません。"
                        "半角の数字で書いてください。")
             .arg(settings)},
        {"<TATE>600</TATE>",
         QStringLiteral("設定ファイル「%1」に <YOKO> がありません。"
                        "<YOKO> と </YOKO> のあいだに半角の数字を書いてください。")
             .arg(settings)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no file");
        if (c.settings)
            dir.write(QString::fromUtf8("P/VUNO/ZEPAの設定.txt"),
                      QByteArray("\xEF\xBB\xBF") + c.settings);
        test.dialogs.errors.clear();
        state = MainState();
        state.programFile = dir.win("P\\zepa.exe");
        TestMainWindow mainWindow(state, text, test.platform());
        TForm1& form = mainWindow.form;
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !test.dialogs.errors.isEmpty(); }, 5000));
        EXPECT_EQ(test.dialogs.errors, QStringList{c.error});
        EXPECT_TRUE(form.isVisible()) << "the window stays";
        EXPECT_EQ(form.windowTitle(), "ZEPA");
    }
    QDir::setCurrent(savedCwd);
}

TEST_F(MainWindowTest, PageAreaIsWhiteBeforeAndBetweenPages) {
    TestMainWindow mainWindow(state, text, test.platform());
    TForm1& form = mainWindow.form;
    form.resize(400, 300);
    form.show();
    // Before the first page the browser takes no room: what shows is its panel.
    const QImage before = form.grab().toImage();
    EXPECT_EQ(before.pixelColor(child<QFrame>(form, "Panel1").geometry().center()),
              QColor(Qt::white));
    EXPECT_EQ(child<WebBrowser>(form, "WebBrowser1").page()->backgroundColor(), QColor(Qt::white));
}

TEST_F(MainWindowTest, TheWindowIsOnTheScreenOnceTheStartUpEndsOrShowsAnotherWindow) {
    // The start-up holds the window's drawing until it asks for the first page; every other
    // end, and the chooser before it, must let it be drawn too.
    struct Case {
        const char* what;
        const char* program;
        const char* settings; // none: no settings file
    };
    const Case cases[] = {
        {"no settings file", "zepa.exe", nullptr},
        {"a value that is no number", "zepa.exe", "<TATE>600</TATE><YOKO>wide</YOKO>"},
        {"the first page", "zepa.exe", "<TATE>600</TATE><YOKO>800</YOKO><OPEN1>a.html</OPEN1>"},
        {"the chooser", "_zepa.exe", "<TATE>600</TATE><YOKO>800</YOKO><OPEN1>a.html</OPEN1>"},
    };
    const QString savedCwd = QDir::currentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("P/VUNO/vuno.exe", "x");
        dir.write("P/VUNO/Vuno.ini", "Hiragana");
        dir.write(QString::fromUtf8("P/VUNO/学年1.txt"), "1");
        dir.write("P/a.html", "<p>a</p>");
        if (c.settings)
            dir.write(QString::fromUtf8("P/VUNO/ZEPAの設定.txt"),
                      QByteArray("\xEF\xBB\xBF") + c.settings);
        QDir::setCurrent(dir.host("P"));
        state = MainState();
        state.programFile = dir.win(QStringLiteral("P\\") + QString::fromLatin1(c.program));
        test.dialogs.errors.clear();
        TestMainWindow mainWindow(state, text, test.platform());
        TForm1& form = mainWindow.form;
        bool chooserShown = false;
        bool drawnAtChooser = false;
        mainWindow.chooser = [&] {
            chooserShown = true;
            drawnAtChooser = form.updatesEnabled();
        };
        form.show();
        // The sequence has ended: with an error box, the first page asked for, or the chooser.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !test.dialogs.errors.isEmpty() || chooserShown ||
                       !child<WebBrowser>(form, "WebBrowser1").url().isEmpty();
            },
            5000));
        EXPECT_TRUE(form.updatesEnabled());
        EXPECT_EQ(chooserShown, QString::fromLatin1(c.program).startsWith(u'_'));
        if (chooserShown) {
            EXPECT_TRUE(drawnAtChooser);
        }
        form.hide();
    }
    QDir::setCurrent(savedCwd);
}

TEST_F(MainWindowTest, TheWindowIsFirstDrawnWithTheFirstPagesAddressInTheBar) {
    // The start-up draws the whole window once, beside the first page's loading; the address
    // bar already shows the page then, so that it needs no drawing of its own meanwhile.
    TempDir dir;
    dir.write("P/VUNO/vuno.exe", "x");
    dir.write("P/VUNO/Vuno.ini", "Hiragana");
    dir.write(QString::fromUtf8("P/VUNO/学年1.txt"), "1");
    dir.write("P/a.html", "<p>a</p>");
    dir.write(QString::fromUtf8("P/VUNO/ZEPAの設定.txt"),
              "<TATE>600</TATE><YOKO>800</YOKO><OPEN1>a.html</OPEN1>");
    const QString savedCwd = QDir::currentPath();
    QDir::setCurrent(dir.host("P"));
    state.programFile = dir.win(QStringLiteral("P\\zepa.exe"));
    TestMainWindow mainWindow(state, text, test.platform());
    TForm1& form = mainWindow.form;
    auto& addressBar = child<QLineEdit>(form, "Edit2");
    // The bar's text when it is first drawn.
    struct FirstDrawing : QObject {
        std::optional<QString> text;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::Paint && !text)
                text = static_cast<QLineEdit*>(watched)->text();
            return false;
        }
    } atFirstDrawing;
    addressBar.installEventFilter(&atFirstDrawing);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return atFirstDrawing.text.has_value(); }, 5000));
    EXPECT_THAT(*atFirstDrawing.text, ContainsText("a.html"));
    addressBar.removeEventFilter(&atFirstDrawing);
    EXPECT_TRUE(test.dialogs.errors.isEmpty());
    QDir::setCurrent(savedCwd);
}
