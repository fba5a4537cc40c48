#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace zepa {

// How a line of the report is marked.
enum class CheckMark {
    Fine,    ///< works as the material means it
    Notice,  ///< works, and a teacher should know it: a program starts, a site leaves ZEPA
    Problem, ///< fails in the lesson
};

// One line of the report: a link of a page, a tag of the settings, a roster line, a file.
struct CheckLine {
    CheckMark mark = CheckMark::Fine;
    int line = 0;        ///< in the file, from 1; 0 when the file as a whole is meant
    QString label;       ///< the link's text, the tag, the roster entry
    QString link;        ///< the link as written in the page; empty for other lines
    QString row;         ///< the filter's row that takes the link, by its English name; set on
                         ///< the one line that counts for the link
    QString what;        ///< what happens or what is wrong, for a teacher
    QString guide;       ///< the anchor of the teacher guide's section
    QStringList details; ///< list or manifest entries, the path looked for

    void setOutcome(CheckMark newMark, const QString& newWhat, const QString& newGuide) {
        mark = newMark;
        what = newWhat;
        guide = newGuide;
    }
};

inline CheckLine checkLine(CheckMark mark, int line, const QString& label, const QString& what,
                           const QString& guide = {}) {
    CheckLine l;
    l.line = line;
    l.label = label;
    l.setOutcome(mark, what, guide);
    return l;
}

// The line (from 1) of a character of a text.
inline int lineNumberAt(const QString& text, qsizetype position) {
    return int(QStringView(text).left(position).count(u'\n')) + 1;
}

// The lines of one file: a page, the settings file, a roster file, VUNO's folder.
struct CheckSection {
    enum class Kind { Page, Settings, Roster, Vuno, Start };
    Kind kind = Kind::Page;
    QString file; ///< Windows path
    std::vector<CheckLine> lines;
    bool scriptsNavigate = false; ///< a page whose scripts can navigate where the check cannot see
    int problems() const;
};

struct CheckReport {
    QString folder;         ///< the folder checked, as the teacher gave it
    bool classroom = false; ///< checked as classroom mode
    QString saveFolder;     ///< the pupils' save folder the program would use
    QString startAddress;
    std::vector<CheckSection> sections;
    QStringList notChecked; ///< what the check could not look at, each with why
    QString guideAddress;   ///< the guide's page that the report page links to (a file: URL);
                            ///< empty: the guide's name, relative

    int problems() const;
    int problems(CheckSection::Kind kind) const;
    int pages() const;
    int links() const;
    int linkProblems() const;
    int scriptPages() const;
    // The exit status of `zepa --check`: 0 without problems, 1 with.
    int exitStatus() const { return problems() > 0 ? 1 : 0; }
};

// The guide every problem refers to.
inline constexpr char kTeacherGuide[] = "docs/guide-ja.md";

// The report for the terminal: problems first, grouped by file, then every file with its
// lines, then the summary. What the material wrote reaches the terminal with its control
// characters shown (ESC as "^["), so that no roster line or setting can drive the terminal.
QString reportText(const CheckReport& report);
// A text with its control characters in caret notation ("^[", "^?") and the C1 controls and
// the marks that turn the direction of text as "<U+202E>"; a line break among them.
QString visibleControls(const QString& text);
// The same as one page that any browser opens: inline style, no scripts, nothing fetched. The
// verdict comes first and last, every mark is its sign on its colour (a print in black and
// white, or a teacher who cannot tell red from green, loses nothing), with a legend, and each
// pointer to the guide is a link.
QString reportHtml(const CheckReport& report);
// The line near its top that marks a page as a report of the check.
QString reportHtmlMarker();
// The same for scripts.
QByteArray reportJson(const CheckReport& report);

} // namespace zepa
