#pragma once

#include "check/CheckReport.h"
#include "kernel/TextFiles.h"
#include "platform/Files.h"

#include <vector>

namespace zepa {

// Why a roster entry cannot be one level of a pupil's save folder under Windows' rules;
// empty when it can. A name is looked up below `folder` as the program would make it.
QString folderNameProblem(const QString& name, const Files& files, const QString& folder);

// The roster files in VUNO's folder ("学年名.txt", "学年1.txt" to "学年7.txt"), read as the
// chooser reads them: duplicates, names that cannot be a folder, counts that disagree with
// the lines, empty lists. One section for each file that is there.
std::vector<CheckSection> checkRosters(TextFiles& text, const Files& files, const QString& RULEDIR);

} // namespace zepa
