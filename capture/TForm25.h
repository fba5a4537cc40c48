#pragma once

#include <QDialog>

namespace zepa {

// The drawing board.
class TForm25 : public QDialog {
    Q_OBJECT
public:
    explicit TForm25(QWidget* parent = nullptr);
};

} // namespace zepa
