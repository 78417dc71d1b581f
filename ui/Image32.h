// The arena view: shows a TBitmap32 at scale 1 at its top-left corner.
#pragma once

#include "render/bitmap.h"
#include "ui/QtText.h"

#include <QWidget>

#include <functional>

class TImage32 : public QWidget {
    Q_OBJECT
  public:
    explicit TImage32(QWidget* parent = nullptr);

    /// The bitmap shown; its text goes through Qt.
    TBitmap32& Bitmap() { return Bmp; }
    const TBitmap32& Bitmap() const { return Bmp; }
    /// Tells the view that the bitmap's size changed, so that it is shown anew.
    void BitmapResized() { update(); }
    /// Runs after every change of the view's size.
    std::function<void()> OnResize;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    TBitmap32 Bmp;
    TQtTextRenderer Text;
};
