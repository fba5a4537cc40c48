#include "capture/TForm25.h"

namespace zepa {

TForm25::TForm25(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form25"));
}

} // namespace zepa
