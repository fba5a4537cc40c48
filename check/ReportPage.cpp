/*
 * Supplies the fixed frame of an HTML report: a head with the styles, and the closing tags. The
 * caller writes the body between reportPageStart and reportPageEnd, and its elements take their
 * colours from the classes they carry, such as fine, notice or problem.
 */
#include "check/ReportPage.h"

namespace zepa {

// The name is escaped, quotes included, so that it cannot end the attribute early: a quote in it
// becomes &quot;. The same generator gives the same text as in the page's head, so a page can be
// searched for it.
QString reportPageMarker(const QString& generator) {
    return QStringLiteral("<meta name=\"generator\" content=\"%1\">")
        .arg(generator.toHtmlEscaped());
}

// The parts are joined with + and not filled in by arg, so a "%1" in a title stays as it is. On
// paper the marks lose their background and get a border and black text.
QString reportPageStart(const QString& title, const QString& generator) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n") +
           reportPageMarker(generator) + QStringLiteral("\n<title>") + title.toHtmlEscaped() +
           QStringLiteral(
               "</title>\n<style>\n"
               "body { font-family: \"Noto Sans CJK JP\", \"Noto Sans JP\", sans-serif; "
               "margin: 24px; color: #222; background: #fff; }\n"
               "h1 { font-size: 26px; } h2 { font-size: 20px; margin-top: 28px; }\n"
               "table { border-collapse: collapse; width: 100%; }\n"
               "th { text-align: left; border-bottom: 2px solid #888; padding: 6px 8px; }\n"
               "td { border-bottom: 1px solid #ddd; padding: 6px 8px; vertical-align: top; }\n"
               ".mark { display: inline-block; min-width: 26px; height: 26px; line-height: 26px; "
               "border-radius: 4px; text-align: center; font-weight: bold; color: #fff; }\n"
               ".fine .mark { background: #2e9d3a; } .notice .mark { background: #b86e00; }\n"
               ".problem .mark { background: #d0021b; } .problem td { background: #fff0f0; }\n"
               ".missing td { background: #fff0f0; }\n"
               ".details { color: #555; font-size: 13px; white-space: pre-wrap; }\n"
               ".summary { font-size: 20px; font-weight: bold; white-space: pre-wrap; }\n"
               ".verdict { font-size: 24px; font-weight: bold; padding: 10px 14px; "
               "border: 3px solid; border-radius: 6px; display: inline-block; }\n"
               ".verdict.fine { border-color: #2e9d3a; } .verdict.problem { border-color: #d0021b; "
               "}\n"
               ".legend { width: auto; margin: 8px 0; } .legend td { border: none; padding: 2px "
               "8px; }\n"
               "@media print { .mark { color: #000; background: none !important; "
               "border: 1px solid #000; } }\n"
               "</style>\n</head>\n<body>\n");
}

// Closes the body and html elements that reportPageStart leaves open; whatever the caller opened
// in between must be closed before.
QString reportPageEnd() {
    return QStringLiteral("</body>\n</html>\n");
}

} // namespace zepa
