// The arena view: the arena drawn into a 32-bit bitmap, shown at scale 1 at the view's
// top-left corner. The bitmap follows the view's size.
#pragma once

#include "common/qt_text_renderer.h"
#include "render/bitmap.h"

#include <QWidget>

namespace fraymind {

class World;

class ArenaView final : public QWidget {
    Q_OBJECT
  public:
    explicit ArenaView(QWidget* parent = nullptr);

    /// The picture shown; its text goes through Qt.
    const Bitmap32& Bitmap() const { return Picture; }
    /// Id of the bot drawn enlarged in red, -1 for none.
    int HoveredBot() const { return Hovered; }

  public slots:
    /// Draws world into the bitmap and shows it at once.
    void ShowWorld(const World& world);
    /// Marks a bot from the next picture on; -1 for none.
    void SetHoveredBot(int id);

  signals:
    /// The view (and with it the bitmap) has a new size; the picture is blank until the next
    /// ShowWorld. Sent after every change of size.
    void Resized(int width, int height);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    Bitmap32 Picture;
    QtTextRenderer Text;
    int Hovered = -1;
};

} // namespace fraymind
