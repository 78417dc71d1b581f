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

/// A GUI application on the offscreen platform for as long as it lives, unless one runs
/// already: glyphs need one, and a headless run has no display whatever the environment says.
/// Taken down after each picture, so that the font libraries it brings up are let go again.
class OffscreenQt {
  public:
    OffscreenQt() {
        if (QGuiApplication::instance() == nullptr)
            App = std::make_unique<QGuiApplication>(Argc, Argv);
    }

  private:
    // Qt takes the options it reads out of the arguments it is given, so every application
    // gets arguments of its own: with shared ones, the second picture of a run would find no
    // "-platform offscreen" left and look for a display. They outlive the application.
    char Name[13] = "fraymind-sim";
    char Option[10] = "-platform";
    char Platform[10] = "offscreen";
    char* Argv[4] = {Name, Option, Platform, nullptr};
    int Argc = 3;
    QuietQt Quiet;
    std::unique_ptr<QGuiApplication> App;
};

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
        const OffscreenQt qt;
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
        const OffscreenQt qt;
        return EncodePng(
            ResponseMapsPicture(map, rules, arenaDiagonal, QString::fromStdString(heading)),
            "the maps");
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to draw the maps");
    }
}

Result<std::string> EncodeMatrixPng(const TournamentResult& result, const std::string& heading) {
    try {
        const OffscreenQt qt;
        return EncodePng(TournamentMatrixPicture(result, QString::fromStdString(heading)),
                         "the tournament's matrix");
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to draw the tournament's matrix");
    }
}

Result<std::string> EncodeCurvesPng(const TournamentResult& result, const std::string& heading) {
    try {
        const OffscreenQt qt;
        return EncodePng(TournamentCurvesPicture(result, QString::fromStdString(heading)),
                         "the tournament's curves");
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to draw the tournament's curves");
    }
}

} // namespace fraymind
