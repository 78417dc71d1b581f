#include "ui/main_window.h"

#include "ui/arena_view.h"
#include "ui/bevel_panel.h"
#include "ui/fonts.h"
#include "ui/genome_window.h"
#include "ui/highscore_window.h"
#include "ui/inspector_window.h"
#include "ui/progress_window.h"
#include "ui/run_controller.h"
#include "ui/settings_dialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fraymind {

namespace {
constexpr int ClientWidth = 800;
constexpr int ClientHeight = 740;
constexpr int StatusHeight = 41;
constexpr int GenerationRight = 105; // the generation label grows to the left from here
constexpr int GenerationTop = 12;
constexpr int ScreenMargin = 290; // the window leaves this much of the screen's width
constexpr int WindowLeft = 50;
constexpr int WindowTop = 50;
constexpr int MaxSpeed = RunController::TopSpeed;

/// The file the user picked in a confirmed dialog, as the file system spells it.
std::filesystem::path ChosenPath(const QFileDialog& dialog) {
    return std::filesystem::path(QFile::encodeName(dialog.selectedFiles().value(0)).toStdString());
}
} // namespace

MainWindow::MainWindow(RunController& controller, QWidget* parent)
    : QMainWindow(parent), Controller(controller) {
    ExecDialog = [](QFileDialog& dialog) { return dialog.exec(); };
    ShowMessage = [this](const QString& title, const QString& text) {
        QMessageBox::warning(this, title, text);
    };
    ExecSettings = [](SettingsDialog& dialog) { return dialog.exec(); };
    AskUser = [this](const QString& title, const QString& text) {
        return QMessageBox::question(this, title, text) == QMessageBox::Yes;
    };
    BuildComponents();
    PlaceOnScreen();
    // The side windows after the main window has its place: the highscore window opens
    // beside it.
    Genome = new GenomeWindow(controller);
    Highscore = new HighscoreWindow(*this, controller);
    Progress = new ProgressWindow(*this, controller);
    Inspector = new InspectorWindow(*this, controller);

    connect(SpeedSlider, &QSlider::valueChanged, &Controller, &RunController::SetSpeed);
    connect(View, &ArenaView::Resized, &Controller, &RunController::SetArenaSize);
    connect(&Controller, &RunController::FrameDone, this,
            [this] { View->ShowWorld(Controller.GetRun().GetWorld()); });
    connect(&Controller, &RunController::GenerationStarted, this, &MainWindow::ShowGeneration);
    connect(&Controller, &RunController::RunStarted, this,
            [this] { StartAction->setEnabled(false); });
    connect(Highscore, &HighscoreWindow::HoveredBotChanged, View, &ArenaView::SetHoveredBot);
    connect(View, &ArenaView::BotClicked, &Controller, &RunController::SelectBot);
    connect(Highscore, &HighscoreWindow::BotClicked, &Controller, &RunController::SelectBot);
    connect(&Controller, &RunController::SelectedBotChanged, this, &MainWindow::ShowSelection);
    connect(&Controller, &RunController::SelectedBotGone, this,
            [this] { View->SetSelectedBot(-1); });
    Controller.SetSpeed(SpeedSlider->value());
    Controller.SetArenaSize(View->width(), View->height());
}

MainWindow::~MainWindow() {
    // The one side window that is not a child of this one.
    delete Genome;
}

void MainWindow::BuildComponents() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Fraymind"));
    // The application's name until the first generation gives it a number.
    setWindowIconText(QStringLiteral("Fraymind"));
    setFont(TahomaPixels(11));

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    StatusStrip = new BevelPanel(BevelPanel::Bevel::Raised, BevelPanel::Bevel::None, client);
    StatusStrip->setObjectName(QStringLiteral("Panel2"));
    StatusStrip->setFixedHeight(StatusHeight);
    GenerationLabel = new QLabel(QStringLiteral("generation"), StatusStrip);
    GenerationLabel->setObjectName(QStringLiteral("L_Gen"));
    GenerationLabel->setFont(TahomaPixels(13, true));
    GenerationLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QPalette red = GenerationLabel->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    GenerationLabel->setPalette(red);
    PlaceGenerationLabel();
    SpeedCaption = new QLabel(QStringLiteral("speed"), StatusStrip);
    SpeedCaption->setObjectName(QStringLiteral("Label1"));
    SpeedCaption->move(248, 7);
    SpeedCaption->adjustSize();
    SpeedSlider = new QSlider(Qt::Horizontal, StatusStrip);
    SpeedSlider->setObjectName(QStringLiteral("TB_Speed"));
    SpeedSlider->setGeometry(280, 3, 225, 34);
    SpeedSlider->setRange(0, MaxSpeed);
    SpeedSlider->setValue(0);
    SpeedSlider->setTickPosition(QSlider::TicksBelow);
    SpeedSlider->setTickInterval(1);

    ArenaFrame = new BevelPanel(BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered, client);
    ArenaFrame->setObjectName(QStringLiteral("Panel1"));
    auto* frame = new QVBoxLayout(ArenaFrame);
    frame->setContentsMargins(0, 0, 0, 0);
    View = new ArenaView(ArenaFrame);
    frame->addWidget(View);

    column->addWidget(StatusStrip);
    column->addWidget(ArenaFrame, 1);
    setCentralWidget(client);

    FileMenu = menuBar()->addMenu(QStringLiteral("file"));
    FileMenu->setObjectName(QStringLiteral("file1"));
    StartAction = FileMenu->addAction(QStringLiteral("start"), this, &MainWindow::StartRun);
    ResetBotsAction =
        FileMenu->addAction(QStringLiteral("reset bots"), &Controller, &RunController::ResetBots);
    FileSeparator = FileMenu->addSeparator();
    SaveAction =
        FileMenu->addAction(QStringLiteral("SaveToFile"), this, &MainWindow::SavePopulation);
    LoadAction =
        FileMenu->addAction(QStringLiteral("LoadFromFile"), this, &MainWindow::LoadPopulation);
    SettingsAction =
        FileMenu->addAction(QStringLiteral("settings…"), this, &MainWindow::EditSettings);
    SettingsAction->setObjectName(QStringLiteral("settings1"));
    StartAction->setObjectName(QStringLiteral("start1"));
    ResetBotsAction->setObjectName(QStringLiteral("resetbots1"));
    FileSeparator->setObjectName(QStringLiteral("N1"));
    SaveAction->setObjectName(QStringLiteral("SaveToFile1"));
    LoadAction->setObjectName(QStringLiteral("LoadFromFile1"));
    ViewMenu = menuBar()->addMenu(QStringLiteral("view"));
    ViewMenu->setObjectName(QStringLiteral("view1"));
    // The side windows are made after the menus; the commands find them when triggered.
    const auto bringUp = [](QWidget* window) {
        window->show();
        window->raise();
    };
    ShowScoresAction = ViewMenu->addAction(QStringLiteral("show scores"), this,
                                           [this, bringUp] { bringUp(Highscore); });
    ShowGenomesAction = ViewMenu->addAction(QStringLiteral("show GNomes"), this,
                                            [this, bringUp] { bringUp(Genome); });
    ShowProgressAction = ViewMenu->addAction(QStringLiteral("show progress"), this,
                                             [this, bringUp] { bringUp(Progress); });
    ShowInspectorAction = ViewMenu->addAction(QStringLiteral("show inspector"), this,
                                              [this, bringUp] { bringUp(Inspector); });

    ShowScoresAction->setObjectName(QStringLiteral("showscores1"));
    ShowGenomesAction->setObjectName(QStringLiteral("showGNomes1"));
    ShowProgressAction->setObjectName(QStringLiteral("showprogress1"));
    ShowInspectorAction->setObjectName(QStringLiteral("showinspector1"));

    OpenDialog = new QFileDialog(this);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Only a file that exists can be loaded: the dialog refuses other names itself.
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    SaveDialog = new QFileDialog(this);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    Settings = new SettingsDialog(this);

    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
}

void MainWindow::PlaceOnScreen() {
    // The platform window is made now so that the frame's width, where the platform knows it
    // before the window is shown, counts in the outer width.
    winId();
    move(WindowLeft, WindowTop);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int frame = frameGeometry().width() - width();
        resize(screen->geometry().width() - ScreenMargin - frame, height());
    }
}

QString MainWindow::ApplicationTitle() const {
    return windowIconText();
}

void MainWindow::PlaceGenerationLabel() {
    // Right-aligned at x = 105, growing to the left; a text too long for that (a generation
    // in the hundreds with a wide substitute for Tahoma) keeps its left edge inside the
    // strip instead of being cut off.
    GenerationLabel->adjustSize();
    const int left = std::max(GenerationRight - GenerationLabel->width(),
                              StatusStrip->contentsRect().left() + 1);
    GenerationLabel->move(left, GenerationTop);
}

void MainWindow::ShowGeneration() {
    const int shown = Controller.GetRun().Generation() + 1;
    GenerationLabel->setText(QStringLiteral("generation: %1").arg(shown));
    PlaceGenerationLabel();
    setWindowIconText(QStringLiteral("[%1] - Fraymind").arg(shown));
}

void MainWindow::StartRun() {
    // The run goes on until the window closes: "start" works once.
    Controller.Start();
}

void MainWindow::SavePopulation() {
    if (!Controller.GetRun().Started()) {
        ShowMessage(QStringLiteral("SaveToFile"),
                    QStringLiteral("There is no population to save yet: choose \"start\" or "
                                   "\"LoadFromFile\" first."));
        return;
    }
    if (ExecDialog(*SaveDialog) != QDialog::Accepted) return;
    const Result<void> saved = Controller.SavePopulation(ChosenPath(*SaveDialog));
    if (!saved) ShowMessage(QStringLiteral("SaveToFile"), QString::fromStdString(saved.Error()));
}

void MainWindow::LoadPopulation() {
    // Each time a new name: the folder stays, the name typed last time does not (Qt's own
    // dialog keeps it in its name field, which selectFile cannot empty).
    if (auto* name = OpenDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->clear();
    const int answer = ExecDialog(*OpenDialog);
    // The file-name completion may still show its list when Return closed the dialog; it
    // would stay over the arena.
    for (QCompleter* completer : OpenDialog->findChildren<QCompleter*>())
        if (completer->popup() != nullptr) completer->popup()->hide();
    if (answer != QDialog::Accepted) return;
    OpenPopulation(ChosenPath(*OpenDialog));
}

void MainWindow::OpenPopulation(const std::filesystem::path& path) {
    // Checked whole before anything changes: on a fault the run goes on untouched.
    const Result<void> loaded = Controller.LoadPopulation(path);
    if (!loaded)
        ShowMessage(QStringLiteral("LoadFromFile"), QString::fromStdString(loaded.Error()));
}

void MainWindow::ShowSelection(int id) {
    View->SetSelectedBot(id);
    if (Controller.GetRun().Started()) View->ShowWorld(Controller.GetRun().GetWorld());
    if (id < 0) return;
    Inspector->show();
    Inspector->raise();
}

void MainWindow::EditSettings() {
    Settings->ShowSettings(Controller.GetRun().Settings());
    if (ExecSettings(*Settings) != QDialog::Accepted) return;
    if (Controller.GetRun().Started() &&
        !AskUser(QStringLiteral("settings…"),
                 QStringLiteral("Apply the new settings? The run going on ends, and a new run "
                                "starts with them.")))
        return;
    Controller.ApplySettings(Settings->Chosen());
}

} // namespace fraymind
