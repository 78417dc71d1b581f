// A panel with the classic 1-pixel bevels: an outer one and, optionally, an inner one of
// the opposite kind. Its contents start inside the bevels.
#pragma once

#include <QWidget>

namespace fraymind {

class BevelPanel : public QWidget {
  public:
    enum class Bevel { None, Raised, Lowered };

    BevelPanel(Bevel outer, Bevel inner, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Bevel Outer;
    Bevel Inner;
};

} // namespace fraymind
