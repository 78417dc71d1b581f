// The main window: the arena view, the generation, the speed slider and the menu that
// starts the run. It owns the world and is its observer.
#pragma once

#include "sim/world.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QSlider;
class QTimer;
class TForm2;
class TForm3;
class TImage32;
class TPanel;
class TProgressWindow;

class TForm1 : public QMainWindow, private IWorldObserver {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    /// The run shown in this window; lives exactly as long as the window.
    TWorld& World() { return *Arena; }
    const TWorld& World() const { return *Arena; }

    /// Connects the two side windows, created after this one; both must outlive it.
    void SetSideWindows(TForm2& genome, TForm3& highscore);

    /// The application title: "[N] - Fraymind" with the generation shown, empty before
    /// the run starts. Separate from the window's caption, which stays "Fraymind"; on X11
    /// it is the window's icon name, which task bars show.
    QString ApplicationTitle() const;

    /// Shows a file dialog modally and returns its result. Replaceable so that tests can
    /// answer the dialog without a user.
    std::function<int(QFileDialog&)> ExecDialog;
    /// Tells the user about a failed file command. Replaceable for the same reason.
    std::function<void(const QString& title, const QString& text)> ShowMessage;

    // Components, owned by the window through Qt's parent links.
    QTimer* T = nullptr;
    TPanel* Panel1 = nullptr;
    TImage32* Dis = nullptr;
    TPanel* Panel2 = nullptr;
    QSlider* TB_Speed = nullptr;
    QLabel* L_Gen = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* file1 = nullptr;
    QAction* start1 = nullptr;
    QAction* resetbots1 = nullptr;
    QMenu* view1 = nullptr;
    QAction* showscores1 = nullptr;
    QAction* showGNomes1 = nullptr;
    QAction* showprogress1 = nullptr;
    QLabel* Label1 = nullptr;
    QAction* LoadFromFile1 = nullptr;
    QAction* SaveToFile1 = nullptr;
    QAction* N1 = nullptr;
    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
    /// The chart of the finished generations' scores; a tool window owned by this one.
    TProgressWindow* Progress = nullptr;

  public slots:
    void start1Click();
    void resetbots1Click();
    void SaveToFile1Click();
    void LoadFromFile1Click();
    void showscores1Click();
    void showGNomes1Click();
    void showprogress1Click();
    void TTimer();

  private:
    void BuildComponents();
    void FormCreate();
    void FormDestroy();
    void FormResize();
    void PlaceGenerationLabel();

    // IWorldObserver
    void UpdateStatus(const TWorld& world) override;
    void LayoutScoreGrid(const TWorld& world) override;
    void DrawArena(const TWorld& world) override;
    void SetTimerEnabled(bool on) override;

    std::unique_ptr<TWorld> Arena;
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
};
