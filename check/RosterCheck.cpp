/*
 * Checks the roster files and gathers the findings as sections of marked lines. checkRosters reads
 * the grade list first, because the grades shown there decide which grade files are examined and
 * which only get a notice; checkGradeFile then goes through a file's class list and the names
 * under each class. The roster parsers supply the entries, while blockAfter looks at the same text
 * again for line numbers and line breaks. checkRow judges each shown entry as a folder name, and
 * checkCounts compares the lines with the slots.
 */
#include "check/RosterCheck.h"

#include "kernel/Errors.h"
#include "navigation/LinkForms.h"
#include "roster/RosterFiles.h"

#include <QSet>

namespace zepa {

namespace {

const QString kGuide = QStringLiteral("roster-problems");

CheckLine problem(int line, const QString& label, const QString& what) {
    return checkLine(CheckMark::Problem, line, label, what, kGuide);
}

// The lines of a list that starts after the line at `tagAt` and ends at the next "<": the
// whole lines, and whether a last line stands without its line break.
struct Block {
    int firstLine = 0; ///< the line of the list's first entry
    int lines = 0;     ///< lines that end in a line break
    bool unfinished = false;
};

Block blockAfter(const QString& text, qsizetype tagAt) {
    Block block;
    const qsizetype lineEnd = text.indexOf(QLatin1String("\r\n"), tagAt);
    block.firstLine = lineNumberAt(text, tagAt) + 1;
    if (lineEnd < 0) return block;
    const qsizetype start = lineEnd + 2;
    qsizetype end = text.indexOf(u'<', start);
    if (end < 0) end = text.size();
    const QString body = text.mid(start, end - start);
    block.lines = int(body.count(QLatin1String("\r\n")));
    block.unfinished = !body.endsWith(QLatin1String("\r\n")) && !body.isEmpty();
    return block;
}

// Captions with equal keys would share one folder: case and trailing dots or spaces do not count,
// so "Abc" and "abc. " both give "abc".
QString sameFolderKey(QString name) {
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    return name.toCaseFolded();
}

// Each shown entry of a row: its line, its folder name, duplicates.
void checkRow(CheckSection& section, const RosterRow& row, const Block& block, const QString& what,
              const Files& files, const QString& folder) {
    QSet<QString> seen;
    for (size_t i = 0; i < row.size(); ++i) {
        const RosterEntry& entry = row[i];
        // A hidden entry still takes up its line: i counts it, so the entries after it keep their
        // right line numbers.
        if (!entry.shown) continue;
        const int line = block.firstLine + int(i);
        // A refused caption gets this one finding and stays out of seen, so a second copy is
        // reported for the same reason and not as a duplicate.
        if (const QString why = folderNameProblem(entry.caption, files, folder); !why.isEmpty()) {
            section.lines.push_back(problem(line, entry.caption, why));
            continue;
        }
        const QString key = sameFolderKey(entry.caption);
        if (seen.contains(key)) {
            section.lines.push_back(problem(
                line, entry.caption,
                QStringLiteral("同じ%1がもうあります。同じフォルダーになります").arg(what)));
            continue;
        }
        seen.insert(key);
        section.lines.push_back(checkLine(CheckMark::Fine, line, entry.caption, what));
    }
}

void checkCounts(CheckSection& section, const Block& block, int slotCount, const QString& what) {
    if (block.lines > slotCount)
        section.lines.push_back(
            problem(block.firstLine + slotCount, QString(),
                    QStringLiteral("%1は %2 までです。%3 行目からは読まれません")
                        .arg(what)
                        .arg(slotCount)
                        .arg(block.firstLine + slotCount)));
    // Once the slots are full, a last line without its break lies beyond them anyway, so this
    // finding would add nothing.
    if (block.unfinished && block.lines < slotCount)
        section.lines.push_back(
            problem(block.firstLine + block.lines, QString(),
                    QStringLiteral("さいごの行に改行がないので、読まれません")));
}

void checkGradeFile(CheckSection& section, const QString& text, const Files& files,
                    const QString& folder) {
    const qsizetype classTag = text.indexOf(kClassTag);
    if (classTag < 0) {
        section.lines.push_back(
            problem(0, kClassTag, QStringLiteral("%1 の行がありません").arg(kClassTag)));
        return;
    }
    const std::optional<RosterRow> classes = parseClassList(text);
    const Block classBlock = blockAfter(text, classTag);
    // A list that did not parse and one that shows no class both give 0, which from here on means
    // a single set of names under "<1".
    const int classCount = classes ? shownCount(*classes) : 0;
    checkRow(section, classes.value_or(RosterRow{}), classBlock, QStringLiteral("組"), files,
             folder);
    checkCounts(section, classBlock, kClassSlots, QStringLiteral("組"));

    const QString afterTag = text.mid(classTag);
    // A grade without classes keeps its pupils under the header of class 1.
    const int lastClass = classCount == 0 ? 1 : kClassSlots;
    for (int j = 1; j <= lastClass; ++j) {
        const bool listed = classCount == 0 || (classes && (*classes)[size_t(j - 1)].shown);
        const QString K = QString::number(j);
        // The search begins at the class tag, so header is an offset into afterTag; classTag is
        // added back wherever a position in the whole text is needed.
        const qsizetype header = afterTag.indexOf(QLatin1Char('<') + K);
        if (!listed) {
            if (header >= 0 && classCount > 0)
                section.lines.push_back(problem(
                    lineNumberAt(text, classTag + header), QLatin1Char('<') + K,
                    QStringLiteral("%1 組目の名前がありますが、組の一覧にその組がありません")
                        .arg(j)));
            continue;
        }
        const QString label =
            classCount == 0 ? QStringLiteral("名前") : (*classes)[size_t(j - 1)].caption;
        if (header < 0) {
            section.lines.push_back(
                problem(classBlock.firstLine + j - 1, label,
                        QStringLiteral("この組の名前の一覧 (<%1>) がありません").arg(j)));
            continue;
        }
        const RosterRow names = parseNameList(text, K);
        const Block nameBlock = blockAfter(text, classTag + header);
        if (shownCount(names) == 0) {
            // The line before the block's first entry is the header itself.
            section.lines.push_back(
                problem(nameBlock.firstLine - 1, label, QStringLiteral("名前の一覧が空です")));
            continue;
        }
        checkRow(section, names, nameBlock, QStringLiteral("名前"), files, folder);
        checkCounts(section, nameBlock, kNameSlots, QStringLiteral("名前"));
    }
}

} // namespace

// The tests run in turn and the first that fails gives the message, so a name with several faults
// shows one reason. The folder comes without a trailing backslash, as one is added for the lookup.
QString folderNameProblem(const QString& name, const Files& files, const QString& folder) {
    switch (refuseName(name)) {
    case NameRefusal::None:
        break;
    case NameRefusal::Drive:
        return QStringLiteral("「:」はフォルダー名に使えません");
    case NameRefusal::Control:
        return QStringLiteral("見えない文字はフォルダー名に使えません");
    case NameRefusal::Empty:
    case NameRefusal::Rooted:
    case NameRefusal::ParentStep:
        return QStringLiteral("フォルダー名になりません");
    }
    if (name.contains(u'\\') || name.contains(u'/'))
        return QStringLiteral("「\\」と「/」はフォルダー名に使えません");
    for (const QChar c : QStringLiteral("<>\"|?*"))
        if (name.contains(c)) return QStringLiteral("「%1」はフォルダー名に使えません").arg(c);
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("さいごの「.」や空白は Windows で消えます");
    // An empty host path counts as a refusal. This test stands last so that the ones above can
    // name a more exact reason.
    if (files.hostPath(folder + QLatin1Char('\\') + name).isEmpty())
        return QStringLiteral("Windows が使わせない名前です");
    return {};
}

std::vector<CheckSection> checkRosters(TextFiles& text, const Files& files,
                                       const QString& RULEDIR) {
    std::vector<CheckSection> sections;
    const QString folder = RULEDIR + QLatin1Char('\\');
    const auto read = [&](const QString& path, CheckSection& section) -> std::optional<QString> {
        try {
            return text.BLOAD(path);
        } catch (const FileError&) {
            section.lines.push_back(problem(0, QString(), QStringLiteral("ファイルが読めません")));
            return std::nullopt;
        }
    };

    // The grades whose files are examined further down. It stays empty when the list cannot be
    // read, lacks its tag or shows no grade; the grade files that exist then get the notice
    // instead.
    std::vector<int> grades;
    const QString listPath = folder + gradeListFile();
    if (files.fileExists(listPath)) {
        CheckSection section{CheckSection::Kind::Roster, listPath, {}, false};
        if (const auto list = read(listPath, section)) {
            const std::optional<RosterRow> row = parseGradeList(*list);
            if (!row) {
                section.lines.push_back(
                    problem(0, kGradeTag, QStringLiteral("%1 の行がありません").arg(kGradeTag)));
            } else {
                const Block block = blockAfter(*list, list->indexOf(kGradeTag));
                checkRow(section, *row, block, QStringLiteral("学年"), files, RULEDIR);
                checkCounts(section, block, kGradeSlots, QStringLiteral("学年"));
                // A grade's number is its position in the list, hidden entries included: if the
                // second entry is hidden, the third still belongs to the file of grade 3.
                for (int k = 1; k <= kGradeSlots; ++k) {
                    if (!(*row)[size_t(k - 1)].shown) continue;
                    grades.push_back(k);
                    // A missing grade file is reported here, in the list's section, because the
                    // loop below makes sections only for files that exist.
                    if (!files.fileExists(folder + gradeFile(QString::number(k))))
                        section.lines.push_back(problem(
                            block.firstLine + k - 1, (*row)[size_t(k - 1)].caption,
                            QStringLiteral("%1 がありません").arg(gradeFile(QString::number(k)))));
                }
                if (grades.empty())
                    section.lines.push_back(
                        problem(0, kGradeTag, QStringLiteral("学年の一覧が空です")));
            }
        }
        sections.push_back(section);
    } else if (files.fileExists(folder + gradeFile(QStringLiteral("1")))) {
        grades.push_back(1); // one grade file and no list: the chooser starts with its classes
    }

    for (int k = 1; k <= kGradeSlots; ++k) {
        const QString path = folder + gradeFile(QString::number(k));
        if (!files.fileExists(path)) continue;
        CheckSection section{CheckSection::Kind::Roster, path, {}, false};
        // A file outside the grades is not even read, so its contents add no findings.
        if (std::ranges::find(grades, k) == grades.end()) {
            section.lines.push_back(
                checkLine(CheckMark::Notice, 0, gradeFile(QString::number(k)),
                          QStringLiteral("学年の一覧にない学年のファイルです (使われません)")));
        } else if (const auto grade = read(path, section)) {
            checkGradeFile(section, *grade, files, RULEDIR);
        }
        sections.push_back(section);
    }
    return sections;
}

} // namespace zepa
