// The download window of Tarquel.
#include "frmTarquel.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "Hooks.h"

namespace vel {

namespace {

// Converts a standard string to a QString, reading its bytes as UTF-8; every text from the form
// reaches a widget through it.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // The text follows the width, never the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Plain text keeps a status text that happens to look like markup from being shown as rich
    // text.
    setTextFormat(Qt::PlainText);
}

// The whole text is kept so that each later resize elides from it, not from the shortened text on
// show.
void ElidedLabel::SetWholeText(const QString& text) {
    whole_ = text;
    setToolTip(text);
    Elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Elides after the base class has handled the event, so contentsRect already has the new
    // width.
    Elide();
}

void ElidedLabel::Elide() {
    // Middle elision keeps both the start and the end of the text visible; a negative contents
    // width is passed as zero.
    const QString shown =
        fontMetrics().elidedText(whole_, Qt::ElideMiddle, std::max(contentsRect().width(), 0));
    // Setting only a changed text spares a repaint on every resize that leaves the shown text as
    // it was.
    if (shown != text()) setText(shown);
}

ctlURLDownloadWidget::ctlURLDownloadWidget(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Sunken);
    // The three labels stack in a left column 104 wide: the URL number 32 high at y 4, which holds
    // two lines, then the action at 36 and the attempt at 52. The text boxes sit to their right,
    // from kTextBoxLeft.
    labUrlNum = new QLabel(this);
    labUrlNum->setObjectName("labUrlNum");
    labUrlNum->setGeometry(8, 4, 104, 32);
    labAction = new QLabel(this);
    labAction->setObjectName("labAction");
    labAction->setGeometry(8, 36, 104, 16);
    labAttempt = new QLabel(this);
    labAttempt->setObjectName("labAttempt");
    labAttempt->setGeometry(8, 52, 104, 16);
    URLText = new QLineEdit(this);
    URLText->setObjectName("URLText");
    URLText->setReadOnly(true);
    SavePathText = new QLineEdit(this);
    SavePathText->setObjectName("SavePathText");
    SavePathText->setReadOnly(true);
    // Lays the widget out as if 600 wide, the boxes taking what is left after the left column, the
    // frame margin and the gap, until ShowWidths is called with the control's own widths.
    ShowWidths(600, 600 - ctlURLDownload::kTextBoxLeft - ctlURLDownload::kFrameMargin -
                        ctlURLDownload::kTextBoxGap);
}

// Only keeps the control and marks it changed. The texts are read by the next Refresh, so many
// changes between two refreshes cost one update; the control must stay valid until then or until
// the view is cleared.
void ctlURLDownloadWidget::ShowTexts(const ctlURLDownload& control) {
    control_ = &control;
    changed_ = true;
}

void ctlURLDownloadWidget::Refresh() {
    // Nothing to do before the first ShowTexts, or when no text changed since the last Refresh.
    if (!changed_ || !control_) return;
    changed_ = false;
    const auto show = [](auto* widget, const QString& text) {
        // A widget is touched only when its text differs, so an unchanged text causes no repaint.
        if (widget->text() != text) widget->setText(text);
    };
    // A "\r\n" in the number's text becomes "\n", the break QLabel shows as a new line in its
    // two-line height.
    show(labUrlNum, Q(control_->labUrlNum).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    show(labAction, Q(control_->labAction));
    show(labAttempt, Q(control_->labAttempt));
    show(URLText, Q(control_->URLText));
    show(SavePathText, Q(control_->SavePathText));
}

void ctlURLDownloadWidget::ShowWidths(std::int32_t controlWidth, std::int32_t textBoxWidth) {
    // The height is always kHeight; only the width follows the control. The boxes sit at y 8 and
    // 40, each 24 high.
    resize(controlWidth, kHeight);
    URLText->setGeometry(ctlURLDownload::kTextBoxLeft, 8, textBoxWidth, 24);
    SavePathText->setGeometry(ctlURLDownload::kTextBoxLeft, 40, textBoxWidth, 24);
    update();
}

frmTarquel::frmTarquel(DownloadForm& form, QWidget* parent) : QMainWindow(parent), form_(form) {
    setWindowTitle(QStringLiteral("Tarquel"));
    setObjectName("frmTarquel");

    struct Command {
        const char* name;
        const char* caption;
        const char* key;
    };
    // Every menu item and toolbar button ends in Toolbar_ButtonClick with a key, so a menu item
    // and a button with the same key do the same.
    auto run = [this](const char* key) { form_.Toolbar_ButtonClick(key); };
    QMenu* downloading = menuBar()->addMenu(QStringLiteral("Downloading"));
    downloading->setObjectName("mnuDownloading");
    for (const Command& c :
         {Command{"mnuStartDownloading", "Start downloading", "download"},
          Command{"mnuBreakDownloading", "Break downloading", "break"},
          Command{"mnuQuitDownloading", "Quit downloading and Exit program", "quit"}}) {
        QAction* a = downloading->addAction(QString::fromUtf8(c.caption));
        a->setObjectName(c.name);
        // The key points to a string literal, which lives as long as the program, so the lambda
        // may keep it after the loop ends.
        connect(a, &QAction::triggered, this, [run, key = c.key] { run(key); });
    }
    QMenu* viewing = menuBar()->addMenu(QStringLiteral("Viewing"));
    viewing->setObjectName("mnuViewing");
    for (const Command& c :
         {Command{"mnuEditListOfURLs", "View and Edit selected list of URLs", "urls"},
          Command{"mnuGeneratingURLs", "Generating  URLs", "generate"}}) {
        QAction* a = viewing->addAction(QString::fromUtf8(c.caption));
        a->setObjectName(c.name);
        connect(a, &QAction::triggered, this, [run, key = c.key] { run(key); });
    }

    QToolBar* toolbar = addToolBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName("Toolbar");
    toolbar->setMovable(false);
    struct Button {
        const char* key;
        const char* caption;
        const char* tip;
    };
    for (const Button& b : {Button{"urls", "URLs", "View and edit list of URLs."},
                            Button{"download", "DOWNLOAD", "Start downloading."},
                            Button{"generate", "GENERATE", "Generate list of URLs"},
                            Button{"break", "BREAK", "Break downloading."},
                            Button{"quit", "EXIT", "Exit program."}}) {
        QAction* a = toolbar->addAction(QString::fromUtf8(b.caption));
        a->setToolTip(QString::fromUtf8(b.tip));
        a->setData(QString::fromUtf8(b.key));
        connect(a, &QAction::triggered, this, [run, key = b.key] { run(key); });
        // toolbar_ maps each key to its button for ShowRunCommandsEnabled and ToolbarButton.
        toolbar_[b.key] = a;
    }

    auto* central = new QWidget(this);
    setCentralWidget(central);
    label1_ = new QLabel(QStringLiteral("Tarquel"), central);
    label1_->setObjectName("Label1");
    label1_->setAlignment(Qt::AlignCenter);
    QFont big = label1_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    label1_->setFont(big);
    comboURLList_ = new QComboBox(central);
    comboURLList_->setObjectName("ComboURLList");
    comboURLList_->setEditable(true);
    comboURLList_->setToolTip(QStringLiteral("Sesect some list of URLs for downloading."));
    // Every typed or chosen text goes to the form; ShowUrlLists blocks this signal while it fills
    // the list itself.
    connect(comboURLList_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { form_.SetUrlListText(text.toStdString()); });
    indicator_ = new QLabel(central);
    indicator_->setObjectName("labActionIndicatorValue");
    // Controls are numbered from 1, as the form counts them, and stored at n - 1; each widget
    // becomes the view of its control.
    for (int n = 1; n <= DownloadForm::kControlCount; ++n) {
        auto* w = new ctlURLDownloadWidget(central);
        w->setObjectName(QStringLiteral("ctlURLDownload%1").arg(n));
        controls_[static_cast<size_t>(n - 1)] = w;
        form_.Control(n).SetView(w);
    }
    statusBar()->setObjectName("StatusBar");
    // A host's long name would cut the status line off at the window's edge: it is elided in its
    // middle instead, and shown whole as its tooltip.
    status_ = new ElidedLabel(statusBar());
    status_->setObjectName("StatusText");
    statusBar()->addWidget(status_, 1);

    // Room above the controls, then kHeight plus a 4-pixel gap per control (76 each), then 80
    // below.
    resize(760, 40 + 64 + DownloadForm::kControlCount * (ctlURLDownloadWidget::kHeight + 4) + 80);
    // Place ends in form_.Form_Resize, so the form is given this view before it.
    form_.SetView(this);
    Place();

    // No one looks at an offscreen window: painting it would only cost the transfers time.
    offscreen_ = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (offscreen_) setUpdatesEnabled(false);
    // The timer is started in showEvent and stopped in hideEvent; even while it runs, a tick
    // refreshes only when someone can see the window.
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, [this] {
        if (CanBeSeen()) RefreshTexts();
    });
    // The end of a run shows at once how it ended.
    connect(&form_, &DownloadForm::runEnded, this, &frmTarquel::RefreshTexts);
    // Shows the texts the controls hold at construction.
    RefreshTexts();
}

// Clears the form's and every control's view, so none keeps a pointer to this window or its
// widgets.
frmTarquel::~frmTarquel() {
    form_.SetView(nullptr);
    for (int n = 1; n <= DownloadForm::kControlCount; ++n) form_.Control(n).SetView(nullptr);
}

QAction* frmTarquel::ToolbarButton(const std::string& key) const {
    // find, not operator[], so an unknown key gives nullptr and adds no entry.
    const auto it = toolbar_.find(key);
    return it == toolbar_.end() ? nullptr : it->second;
}

QAction* frmTarquel::MenuItem(const std::string& name) const {
    // Only the menu actions get object names, so only a menu item's name is found here.
    return findChild<QAction*>(Q(name));
}

ctlURLDownloadWidget* frmTarquel::ControlWidget(int n) const {
    // n counts from 1; at() throws std::out_of_range for an n outside 1 to kControlCount.
    return controls_.at(static_cast<size_t>(n - 1));
}

void frmTarquel::ShowStatusText(const std::string& text) {
    // The status text is shown at once; only the controls and the indicator wait for a refresh.
    status_->SetWholeText(Q(text));
}

void frmTarquel::ShowIndicator(const std::string& text) {
    // Like ShowTexts, it only marks the indicator; RefreshTexts shows it.
    indicatorText_ = text;
    indicatorChanged_ = true;
}

void frmTarquel::RefreshTexts() {
    for (ctlURLDownloadWidget* control : controls_) control->Refresh();
    if (indicatorChanged_) {
        indicatorChanged_ = false;
        indicator_->setText(Q(indicatorText_));
    }
}

bool frmTarquel::CanBeSeen() const {
    return !offscreen_ && isVisible() && !isMinimized();
}

void frmTarquel::ShowUrlLists(const std::vector<std::string>& items, const std::string& text) {
    // The blocker keeps clear, addItem and setCurrentText from sending currentTextChanged back to
    // SetUrlListText, so only the user's edits reach the form.
    const QSignalBlocker block(comboURLList_);
    comboURLList_->clear();
    for (const auto& item : items) comboURLList_->addItem(Q(item));
    comboURLList_->setCurrentText(Q(text));
}

void frmTarquel::ShowListChoiceVisible(bool visible) {
    comboURLList_->setVisible(visible);
}

void frmTarquel::ShowRunCommandsEnabled(bool enabled) {
    // The constructor inserted all four keys, so operator[] adds none here. "quit" is left out, so
    // the program can always be ended.
    for (const char* key : {"urls", "download", "generate", "break"})
        toolbar_[key]->setEnabled(enabled);
}

void frmTarquel::closeEvent(QCloseEvent* event) {
    // Closing the window is the quit command, also during a run: the transfers are
    // cancelled, the result written and the program ended.
    event->ignore();
    form_.mnuQuitDownloading_Click();
}

void frmTarquel::resizeEvent(QResizeEvent* event) {
    // Qt resizes while it walks a widget tree (a show, a layout): the handler's yields wait.
    const YieldPause pause;
    QMainWindow::resizeEvent(event);
    // Place reads the central widget's size after the base class has handled the resize.
    Place();
}

void frmTarquel::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shows the current texts at once rather than on the first tick; on the offscreen platform no
    // timer runs.
    RefreshTexts();
    if (!offscreen_) refresh_.start();
}

void frmTarquel::hideEvent(QHideEvent* event) {
    // The timer stops first, so no tick falls while the window hides.
    refresh_.stop();
    QMainWindow::hideEvent(event);
}

void frmTarquel::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A window restored from its icon shows the state it missed at once.
    if (event->type() == QEvent::WindowStateChange && CanBeSeen()) RefreshTexts();
}

void frmTarquel::Place() {
    // Fixed positions, except that the title spans the width less 67, at least 10: an inner width
    // of 760 gives 693. The second control (n 1) sits at 68 + 76 = 144.
    QWidget* inner = centralWidget();
    const int width = inner->width();
    label1_->setGeometry(33, 4, std::max(width - 67, 10), 28);
    comboURLList_->setGeometry(kControlLeft, 36, 320, 26);
    indicator_->setGeometry(kControlLeft + 330, 36, 40, 26);
    for (int n = 0; n < DownloadForm::kControlCount; ++n)
        controls_[static_cast<size_t>(n)]->move(kControlLeft,
                                                68 + n * (ctlURLDownloadWidget::kHeight + 4));
    // The form gets the inner size, whether the window is minimized, and the controls' left edge.
    form_.Form_Resize(width, inner->height(), isMinimized(), kControlLeft);
}

}  // namespace vel
