#pragma once

#include "view/MatPreview.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QWindow>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace ka::testing {

/// What the preview last drew for its window, read from its frame buffer without drawing again
/// (a grab of the frame buffer would draw a new frame first).
inline QImage LastFrame(MatPreview& preview)
{
    preview.makeCurrent();
    QOpenGLFunctions* gl = preview.context()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, preview.defaultFramebufferObject());
    const qreal ratio = preview.devicePixelRatioF();
    QImage frame(int(preview.width() * ratio), int(preview.height() * ratio), QImage::Format_RGBA8888);
    gl->glReadPixels(0, 0, frame.width(), frame.height(), GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
    preview.doneCurrent();
    return frame.mirrored().convertToFormat(QImage::Format_RGB32);
}

/// The pixels of the picture that differ from its top left pixel by more than a rounding step.
inline int PixelsUnlikeTheCorner(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    const QRgb corner = picture.pixel(0, 0);
    int unlike = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            unlike += std::abs(qRed(p) - qRed(corner)) + std::abs(qGreen(p) - qGreen(corner)) +
                          std::abs(qBlue(p) - qBlue(corner)) >
                      6;
        }
    }
    return unlike;
}

/// A template dialog opening as the user sees it: shown, the first paint of its shown window gives
/// the form with only the preview's background, under the busy pointer, before the preview has
/// drawn its pack (the first frame of a pack builds its programs, buffers and textures, which takes
/// seconds on a software renderer); the pack follows from the event loop, the pointer comes back,
/// and the preview then shows the frame it draws. Nothing here depends on how fast the machine
/// draws: the first look is taken when that paint is over, the waits are generous. (The screen
/// itself is not looked at: the suites share one display, where other tests' windows may cover it.)
inline void CheckOpensBeforeThePackIsDrawn(QDialog& dialog, MatPreview* preview)
{
    ASSERT_TRUE(preview);
    ASSERT_FALSE(QGuiApplication::overrideCursor()) << "no busy pointer before the dialog shows";
    struct FirstPaint : QObject
    {
        QDialog* dialog = nullptr;
        QPointer<MatPreview> preview;
        bool seen = false, done = false, busy = false;
        QImage frame;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The first paint of the window the window system shows (the toolkit may paint it
            // once before).
            const QWindow* shown = dialog->windowHandle();
            if (watched == preview && event->type() == QEvent::Paint && !seen && shown && shown->isExposed()) {
                seen = true;
                // Runs once the paint pass this paint belongs to is over.
                QTimer::singleShot(0, this, [this] {
                    busy = QGuiApplication::overrideCursor() &&
                           QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
                    if (preview)
                        frame = LastFrame(*preview);
                    done = true;
                });
            }
            return false;
        }
    } first;
    first.dialog = &dialog;
    first.preview = preview;
    preview->installEventFilter(&first);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(first.done, 120000);
    preview->removeEventFilter(&first);
    EXPECT_TRUE(first.busy) << "the busy pointer shows while the preview fills in";
    EXPECT_EQ(PixelsUnlikeTheCorner(first.frame), 0)
        << "the window's first paint waited for the preview to draw the pack";

    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::overrideCursor(), 120000);
    const QImage filled = LastFrame(*preview);
    EXPECT_GT(PixelsUnlikeTheCorner(filled), filled.width() * filled.height() / 50) << "the pack in the preview";
    // The frame the window shows is the preview's frame of the pack as it is drawn at any time.
    const QImage drawn = preview->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), filled.size());
    int differ = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = filled.pixel(x, y);
            differ += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 12;
        }
    }
    EXPECT_LT(differ, drawn.width() * drawn.height() / 200) << "the preview shows its frame of the pack";
}

} // namespace ka::testing
