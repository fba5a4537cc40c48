#include "roster/TForm4.h"

namespace zepa {

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("名前フォルダの設定"));
    resize(1113, 660);
}

} // namespace zepa
