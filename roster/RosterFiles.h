#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace zepa {

// One button of a chooser row: what it says and whether the pupil sees it.
struct RosterEntry {
    QString caption;
    bool shown = true;

    bool operator==(const RosterEntry&) const = default;
};
using RosterRow = std::vector<RosterEntry>;

inline constexpr int kGradeSlots = 7;
inline constexpr int kClassSlots = 8;
inline constexpr int kNameSlots = 42;

int shownCount(const RosterRow& row);

// The tags in the roster files before the grade list and before a grade's class list.
inline const QString kGradeTag = QStringLiteral("<学年名>");
inline const QString kClassTag = QStringLiteral("<学級名>");

// The roster files in VUNO's folder: the grade list, and the file of grade position k ("1"
// to "7").
QString gradeListFile();
QString gradeFile(const QString& k);

// The parsers behind GAKUNENLOAD, KUMILOAD and SHIMEILOAD, over a text whose line breaks are
// all CR LF. Nothing means the file's tag is missing and the row keeps what it shows.
std::optional<RosterRow> parseGradeList(QString NAMAE);
std::optional<RosterRow> parseClassList(QString NAMAE);
// `K` is the class number as decimal text. A missing header gives a row of hidden slots.
RosterRow parseNameList(QString NAMAE, const QString& K);

} // namespace zepa
