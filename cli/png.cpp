#include "cli/png.h"

#include "common/bitmap_image.h"
#include "common/qt_text_renderer.h"
#include "formats/file_io.h"
#include "render/arena_drawing.h"
#include "render/bitmap.h"
#include "sim/world.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <memory>
#include <new>
#include <string_view>

namespace fraymind {

namespace {
/// Passes only Qt's errors on while it lives: the notes Qt prints when it starts up (such
/// as a missing XDG_RUNTIME_DIR) would only clutter the runner's output.
class QuietQt {
  public:
    QuietQt() : Previous(qInstallMessageHandler(&Filter)) {}
    ~QuietQt() { qInstallMessageHandler(Previous); }
    QuietQt(const QuietQt&) = delete;
    QuietQt& operator=(const QuietQt&) = delete;

  private:
    static void Filter(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "fraymind-sim: Qt: %s\n", qPrintable(message));
    }
    QtMessageHandler Previous;
};
} // namespace

Result<std::string> EncodeArenaPng(const World& world) {
    try {
        // Glyphs need a GUI application; a headless run has no display, so it gets the
        // offscreen platform whatever the environment says.
        const QuietQt quiet;
        std::unique_ptr<QGuiApplication> app;
        static int argc = 3;
        static char arg0[] = "fraymind-sim";
        static char arg1[] = "-platform";
        static char arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        if (QGuiApplication::instance() == nullptr)
            app = std::make_unique<QGuiApplication>(argc, argv);

        QtTextRenderer text;
        Bitmap32 bitmap(world.ArenaWidth(), world.ArenaHeight());
        bitmap.SetTextRenderer(&text);
        DrawArena(world, bitmap, -1);

        const QImage image = WrapAsImage(std::as_const(bitmap));
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return Fail("cannot encode the arena picture as PNG");
        return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to draw the " + std::to_string(world.ArenaWidth()) + "x" +
                    std::to_string(world.ArenaHeight()) + " arena");
    }
}

Result<void> WriteArenaPng(const World& world, const std::string& path) {
    Result<std::string> encoded = EncodeArenaPng(world);
    if (!encoded) return Fail(path + ": " + encoded.Error());
    return WriteFileAtomically(path, *encoded);
}

} // namespace fraymind
