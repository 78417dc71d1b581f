#include "ui/Unit1.h"

#include "evolution/generation.h"
#include "formats/population.h"
#include "render/arena.h"
#include "ui/Image32.h"
#include "ui/Panel.h"
#include "ui/ProgressWindow.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {
constexpr int ClientWidth = 800;
constexpr int ClientHeight = 740;
constexpr int StatusHeight = 41;
constexpr int GenerationRight = 105; // L_Gen grows to the left from here
constexpr int GenerationTop = 12;
constexpr int ScreenMargin = 290; // the window leaves this much of the screen's width
constexpr int WindowLeft = 50;
constexpr int WindowTop = 50;
constexpr int MaxSpeed = 20;

QFont TahomaPixels(int pixels, bool bold) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

std::uint32_t ClockSeed() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    const auto bits = static_cast<std::uint64_t>(ticks);
    return static_cast<std::uint32_t>(bits ^ (bits >> 32));
}
/// The file the user picked in a confirmed dialog, as the file system spells it.
std::filesystem::path ChosenPath(const QFileDialog& dialog) {
    return std::filesystem::path(QFile::encodeName(dialog.selectedFiles().value(0)).toStdString());
}
} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    ExecDialog = [](QFileDialog& dialog) { return dialog.exec(); };
    ShowMessage = [this](const QString& title, const QString& text) {
        QMessageBox::warning(this, title, text);
    };
    BuildComponents();
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::BuildComponents() {
    setWindowTitle(QStringLiteral("Fraymind"));
    setFont(TahomaPixels(11, false));

    T = new QTimer(this);
    T->setInterval(1);
    connect(T, &QTimer::timeout, this, &TForm1::TTimer);

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel2 = new TPanel(TPanel::Bevel::Raised, TPanel::Bevel::None, client);
    Panel2->setFixedHeight(StatusHeight);
    L_Gen = new QLabel(QStringLiteral("generation"), Panel2);
    L_Gen->setFont(TahomaPixels(13, true));
    L_Gen->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QPalette red = L_Gen->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    L_Gen->setPalette(red);
    PlaceGenerationLabel();
    Label1 = new QLabel(QStringLiteral("speed"), Panel2);
    Label1->move(248, 7);
    Label1->adjustSize();
    TB_Speed = new QSlider(Qt::Horizontal, Panel2);
    TB_Speed->setGeometry(280, 3, 225, 34);
    TB_Speed->setRange(0, MaxSpeed);
    TB_Speed->setValue(0);
    TB_Speed->setTickPosition(QSlider::TicksBelow);
    TB_Speed->setTickInterval(1);

    Panel1 = new TPanel(TPanel::Bevel::Raised, TPanel::Bevel::Lowered, client);
    auto* frame = new QVBoxLayout(Panel1);
    frame->setContentsMargins(0, 0, 0, 0);
    Dis = new TImage32(Panel1);
    frame->addWidget(Dis);
    Dis->OnResize = [this] { FormResize(); };

    column->addWidget(Panel2);
    column->addWidget(Panel1, 1);
    setCentralWidget(client);

    MainMenu1 = menuBar();
    file1 = MainMenu1->addMenu(QStringLiteral("file"));
    start1 = file1->addAction(QStringLiteral("start"), this, &TForm1::start1Click);
    resetbots1 = file1->addAction(QStringLiteral("reset bots"), this, &TForm1::resetbots1Click);
    N1 = file1->addSeparator();
    SaveToFile1 = file1->addAction(QStringLiteral("SaveToFile"), this, &TForm1::SaveToFile1Click);
    LoadFromFile1 =
        file1->addAction(QStringLiteral("LoadFromFile"), this, &TForm1::LoadFromFile1Click);
    view1 = MainMenu1->addMenu(QStringLiteral("view"));
    showscores1 = view1->addAction(QStringLiteral("show scores"), this, &TForm1::showscores1Click);
    showGNomes1 = view1->addAction(QStringLiteral("show GNomes"), this, &TForm1::showGNomes1Click);
    showprogress1 =
        view1->addAction(QStringLiteral("show progress"), this, &TForm1::showprogress1Click);
    Progress = new TProgressWindow(this);

    OpenDialog = new QFileDialog(this);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    SaveDialog = new QFileDialog(this);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);

    resize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
}

void TForm1::FormCreate() {
    // The platform window is made now so that the frame's width, where the platform knows
    // it before the window is shown, counts in the outer width.
    winId();
    move(WindowLeft, WindowTop);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int frame = frameGeometry().width() - width();
        resize(screen->geometry().width() - ScreenMargin - frame, height());
    }
    Arena = std::make_unique<TWorld>(ClockSeed());
    Arena->SetObserver(this);
}

void TForm1::FormDestroy() {
    T->stop();
    Arena->SetObserver(nullptr);
    ClearList(Arena->Bots);
    ClearList(Arena->Bullets);
}

void TForm1::FormResize() {
    if (!Arena) return;
    TBitmap32& bitmap = Dis->Bitmap();
    bitmap.SetWidth(Dis->width());
    bitmap.SetHeight(Dis->height());
    // Blank until the next frame draws it.
    bitmap.Clear(arena_colors::Background);
    Dis->BitmapResized();
    Arena->SetArenaSize(Dis->width(), Dis->height());
}

void TForm1::SetSideWindows(TForm2& genome, TForm3& highscore) {
    Form2 = &genome;
    Form3 = &highscore;
}

QString TForm1::ApplicationTitle() const {
    return windowIconText();
}

void TForm1::PlaceGenerationLabel() {
    // Right-aligned at x = 105, growing to the left; a text too long for that (a
    // generation in the hundreds with a wide substitute for Tahoma) keeps its left edge
    // inside the strip instead of being cut off.
    L_Gen->adjustSize();
    const int left = std::max(GenerationRight - L_Gen->width(), Panel2->contentsRect().left() + 1);
    L_Gen->move(left, GenerationTop);
}

void TForm1::start1Click() {
    // StartRun sets the counters, builds the twenty bots, switches the timer on and
    // starts the first generation.
    Arena->StartRun();
    start1->setEnabled(false);
}

void TForm1::resetbots1Click() {
    ResetBots(*Arena);
}

void TForm1::SaveToFile1Click() {
    if (Arena->Bots.empty()) {
        ShowMessage(QStringLiteral("SaveToFile"),
                    QStringLiteral("There is no population to save yet: choose \"start\" or "
                                   "\"LoadFromFile\" first."));
        return;
    }
    if (ExecDialog(*SaveDialog) != QDialog::Accepted) return;
    const std::string error = SavePopulationFile(*Arena, ChosenPath(*SaveDialog));
    if (!error.empty()) ShowMessage(QStringLiteral("SaveToFile"), QString::fromStdString(error));
}

void TForm1::LoadFromFile1Click() {
    if (ExecDialog(*OpenDialog) != QDialog::Accepted) return;
    // Checked whole before anything changes: on a fault the run goes on untouched.
    const std::string error = LoadPopulationFile(*Arena, ChosenPath(*OpenDialog));
    if (!error.empty()) {
        ShowMessage(QStringLiteral("LoadFromFile"), QString::fromStdString(error));
        return;
    }
    // A loaded population is a running population, as after "start".
    start1->setEnabled(false);
}

void TForm1::showscores1Click() {
    if (Form3 == nullptr) return;
    Form3->show();
    Form3->raise();
}

void TForm1::showGNomes1Click() {
    if (Form2 == nullptr) return;
    Form2->show();
    Form2->raise();
}

void TForm1::showprogress1Click() {
    Progress->show();
    Progress->raise();
}

void TForm1::TTimer() {
    Arena->AdvanceFrame(TB_Speed->value());
}

void TForm1::UpdateStatus(const TWorld& world) {
    const int shown = world.Generation + 1;
    L_Gen->setText(QStringLiteral("generation: %1").arg(shown));
    PlaceGenerationLabel();
    setWindowIconText(QStringLiteral("[%1] - Fraymind").arg(shown));
    if (Form2 != nullptr) {
        Form2->ShownBots.clear();
        for (const auto& bot : world.Bots)
            Form2->ShownBots.push_back(bot.get());
        Form2->LayoutGrid();
    }
    Progress->ShowHistory(world.History);
}

void TForm1::LayoutScoreGrid(const TWorld&) {
    if (Form3 != nullptr) Form3->LayoutScoreGrid();
}

void TForm1::DrawArena(const TWorld& world) {
    ::DrawArena(world, Dis->Bitmap(), Form3 != nullptr ? Form3->HoverId : -1);
    Dis->repaint();
}

void TForm1::SetTimerEnabled(bool on) {
    if (on)
        T->start();
    else
        T->stop();
}
