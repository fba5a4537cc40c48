#include "roster/RosterFiles.h"

#include <algorithm>

namespace zepa {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Everything up to the tag and the line break behind it goes. The two characters are skipped
// whatever they are, which is what schools' files have always been read with.
bool dropThroughTag(QString& text, const QString& tag) {
    const qsizetype at = text.indexOf(tag);
    if (at < 0) return false;
    text.remove(0, at + tag.size() + 2);
    return true;
}

void cutAtNextTag(QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('<'));
    if (at >= 0) text.truncate(at);
}

// A line is only an entry when its line break follows; once none is left, every further slot
// eats one character and stays empty, so a last line without a break is never read.
QString takeEntry(QString& text) {
    const qsizetype at = text.indexOf(kLineBreak);
    if (at < 0) {
        text.remove(0, 1);
        return {};
    }
    QString caption = text.left(at);
    text.remove(0, at + kLineBreak.size());
    return caption;
}

RosterRow takeRow(QString& text, int slotCount, bool dashIsVacant) {
    RosterRow row;
    row.reserve(slotCount);
    for (int slot = 0; slot < slotCount; ++slot) {
        RosterEntry entry{takeEntry(text), false};
        entry.shown = !entry.caption.isEmpty() && !(dashIsVacant && entry.caption == u"-");
        row.push_back(entry);
    }
    return row;
}

} // namespace

QString gradeListFile() {
    return QStringLiteral("学年名.txt");
}

QString gradeFile(const QString& k) {
    return QStringLiteral("学年") + k + QStringLiteral(".txt");
}

int shownCount(const RosterRow& row) {
    return int(std::count_if(row.begin(), row.end(), [](const RosterEntry& e) { return e.shown; }));
}

std::optional<RosterRow> parseGradeList(QString NAMAE) {
    if (!dropThroughTag(NAMAE, kGradeTag)) return std::nullopt;
    cutAtNextTag(NAMAE);
    return takeRow(NAMAE, kGradeSlots, true);
}

std::optional<RosterRow> parseClassList(QString NAMAE) {
    if (!dropThroughTag(NAMAE, kClassTag)) return std::nullopt;
    // Classes always come with name lists behind them; without a "<" there is no end to the
    // list, and a file like that is taken to have no classes at all.
    const qsizetype end = NAMAE.indexOf(QLatin1Char('<'));
    NAMAE.truncate(std::max<qsizetype>(end, 0));
    return takeRow(NAMAE, kClassSlots, false);
}

RosterRow parseNameList(QString NAMAE, const QString& K) {
    // A file without the class tag is searched whole for its headers.
    dropThroughTag(NAMAE, kClassTag);
    const qsizetype header = NAMAE.indexOf(QLatin1Char('<') + K);
    if (header < 0) {
        NAMAE.clear();
    } else {
        NAMAE.remove(0, header + 1);
        // The header's free text runs to its ">"; the line break behind it is skipped blind.
        NAMAE.remove(0, NAMAE.indexOf(QLatin1Char('>')) + 1 + 2);
        cutAtNextTag(NAMAE);
    }
    return takeRow(NAMAE, kNameSlots, false);
}

} // namespace zepa
