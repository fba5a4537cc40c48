#pragma once

#include "capture/BoardLayers.h"
#include "capture/RegionCapture.h"
#include "platform/Platform.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>

namespace zepa {

// The frozen picture on which the pupil drags a region over the whole screen; its rules
// live in RegionCapture, this window wires its controls.
class TForm14 : public QDialog {
    Q_OBJECT
public:
    explicit TForm14(Platform& platform, QWidget* parent = nullptr);

    // The pupil's folder: its save dialog starts there and never leads above it.
    void setSaveFolder(const QString& folder) {
        capture.saveFolder = folder;
        capture.pupilFolder = folder;
    }
    const QString& saveFolder() const { return capture.saveFolder; }

    // The delayed capture's end: the whole primary screen into the picture and onto the
    // clipboard, then the window over the screen until the pupil is done.
    void captureScreen();

    RegionCapture capture;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The frozen picture with the rubber band in it.
    class Picture : public MouseForwarding {
    public:
        Picture(const RegionCapture& capture, QWidget* parent);

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        const RegionCapture& capture_;
    };

    // The controls, reached from outside by their object names.
    Picture Image1;
    QFrame Panel1; ///< the size readout; blue at 16:9
    QLabel Label1; ///< "幅"
    QLabel Panel2; ///< the width
    QLabel Label2; ///< "高"
    QLabel Panel3; ///< the height

    void FormShow();
    void Image1MouseDown(QMouseEvent* event);
    void Image1MouseMove(QMouseEvent* event);
    void Image1MouseUp(QMouseEvent* event);
    void setReadoutColour(const QColor& colour);
    void refresh();

    Platform& platform_;
};

} // namespace zepa
