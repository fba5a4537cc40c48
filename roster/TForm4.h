#pragma once

#include <QDialog>

namespace zepa {

// The grade, class and name chooser.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
};

} // namespace zepa
