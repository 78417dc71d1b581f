#include "cli/png.h"

#include "formats/file_io.h"
#include "render/arena.h"
#include "render/bitmap.h"
#include "sim/world.h"
#include "ui/QtText.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {
/// Passes only Qt's errors on while it lives: the notes Qt prints when it starts up (such
/// as a missing XDG_RUNTIME_DIR) would only clutter the runner's output.
class TQuietQt {
  public:
    TQuietQt() : Previous(qInstallMessageHandler(&Filter)) {}
    ~TQuietQt() { qInstallMessageHandler(Previous); }
    TQuietQt(const TQuietQt&) = delete;
    TQuietQt& operator=(const TQuietQt&) = delete;

  private:
    static void Filter(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "fraymind-sim: Qt: %s\n", qPrintable(message));
    }
    QtMessageHandler Previous;
};
} // namespace

std::string WriteArenaPng(const TWorld& world, const std::string& path) {
    // Glyphs need a GUI application; a headless run has no display, so it gets the
    // offscreen platform whatever the environment says.
    const TQuietQt quiet;
    std::unique_ptr<QGuiApplication> app;
    static int argc = 3;
    static char arg0[] = "fraymind-sim";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    if (QGuiApplication::instance() == nullptr) app = std::make_unique<QGuiApplication>(argc, argv);

    TQtTextRenderer text;
    TBitmap32 bitmap(world.ArenaWidth, world.ArenaHeight);
    bitmap.SetTextRenderer(&text);
    DrawArena(world, bitmap, -1);

    const QImage image(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(),
                       bitmap.Height(), static_cast<qsizetype>(bitmap.Width()) * 4,
                       QImage::Format_RGB32);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return "cannot encode the arena picture as PNG";
    return WriteFileAtomically(
        path, std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())));
}
