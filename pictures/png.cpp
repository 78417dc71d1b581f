#include "pictures/png.h"

#include "common/bitmap_image.h"
#include "common/qt_text_renderer.h"
#include "common/response_map_picture.h"
#include "common/tournament_picture.h"
#include "render/arena_drawing.h"
#include "render/bitmap.h"
#include "sim/world.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <new>
#include <string_view>

namespace fraymind {

namespace {
/// Passes only Qt's errors on: the notes Qt prints when it starts up (such as a missing
/// XDG_RUNTIME_DIR) would only clutter the runner's output.
void QuietFilter(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "fraymind-sim: Qt: %s\n", qPrintable(message));
}

/// Starts a GUI application on the offscreen platform the first time a picture is drawn,
/// unless one runs already: glyphs need one, and a headless run has no display whatever the
/// environment says. It stays until the program ends: Qt refuses a second application after
/// the first has gone, so one made and dropped per picture failed on the second picture.
void StartQt() {
    static const bool started = [] {
        static int argc = 3;
        static char arg0[] = "fraymind-sim";
        static char arg1[] = "-platform";
        static char arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        qInstallMessageHandler(&QuietFilter);
        // Never deleted: the program's end takes it down with the module.
        static QGuiApplication* const app =
            QGuiApplication::instance() == nullptr ? new QGuiApplication(argc, argv) : nullptr;
        (void)app;
        return true;
    }();
    (void)started;
}

Result<std::string> EncodePng(const QImage& image, const char* what) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return Fail(std::string("cannot encode ") + what + " as PNG");
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}
} // namespace

Result<std::string> EncodeArenaPng(const World& world) {
    try {
        StartQt();
        QtTextRenderer text;
        Bitmap32 bitmap(world.ArenaWidth(), world.ArenaHeight());
        bitmap.SetTextRenderer(&text);
        DrawArena(world, bitmap, -1);
        return EncodePng(WrapAsImage(std::as_const(bitmap)), "the arena picture");
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to draw the " + std::to_string(world.ArenaWidth()) + "x" +
                    std::to_string(world.ArenaHeight()) + " arena");
    }
}

Result<std::string> EncodeMapsPng(const ResponseMap& map, const BotSettings& rules,
                                  double arenaDiagonal, const std::string& heading) {
    try {
        StartQt();
        return EncodePng(
            ResponseMapsPicture(map, rules, arenaDiagonal, QString::fromStdString(heading)),
            "the maps");
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to draw the maps");
    }
}

Result<std::string> EncodeMatrixPng(const TournamentResult& result, const std::string& heading) {
    try {
        StartQt();
        return EncodePng(TournamentMatrixPicture(result, QString::fromStdString(heading)),
                         "the tournament's matrix");
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to draw the tournament's matrix");
    }
}

Result<std::string> EncodeCurvesPng(const TournamentResult& result, const std::string& heading) {
    try {
        StartQt();
        return EncodePng(TournamentCurvesPicture(result, QString::fromStdString(heading)),
                         "the tournament's curves");
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to draw the tournament's curves");
    }
}

} // namespace fraymind
