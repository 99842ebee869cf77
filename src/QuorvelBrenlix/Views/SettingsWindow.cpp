/*
 * Shows the settings as sections of toggles, pickers and steppers and sends user changes to the
 * monitor model or the login item. Values flow in a circle: a click writes to the model, the
 * model's signal leads to apply(), and apply() sets the controls from the state, with the
 * checkboxes' and pickers' signals blocked. The login item has no such signal, so its value and
 * error text are kept in the window and apply() is called directly. apply() ends by fitting the
 * window's height to the content, because notes come and go.
 */
#include "QuorvelBrenlix/Views/SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "QuorvelBrenlix/Views/SurfaceTracker.h"
#include "QuorvelBrenlix/Views/Theme.h"
#include "QuorvelBrenlix/Views/ViewModels.h"
#include "QuorvelBrenlix/Views/Widgets/Card.h"
#include "QuorvelBrenlix/Views/Widgets/Stepper.h"

namespace brenlix::app {

using theme::q;

namespace {

// A grouped section: a header over a rounded box of rows.
class Section : public QWidget {
public:
    // An empty header gets no label, as in the version section. Rows go into the card's content
    // layout, so a control needs box() as its parent and rows() as its layout.
    Section(const QString& header, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        if (!header.isEmpty())
            column->addWidget(theme::label(header, 12, QFont::DemiBold, theme::Tone::secondary, this));
        box_ = new Card({}, nullptr, this);
        box_->layout()->setContentsMargins(14, 10, 14, 10);
        box_->content()->setSpacing(8);
        column->addWidget(box_);
    }
    QVBoxLayout* rows() const { return box_->content(); }
    QWidget* box() const { return box_; }

private:
    Card* box_;
};

QHBoxLayout* row(Section* section, const QString& label, QWidget* control) {
    auto* line = new QHBoxLayout;
    line->addWidget(theme::label(label, 13, QFont::Normal, theme::Tone::primary, section->box()), 1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    section->rows()->addLayout(line);
    return line;
}

QComboBox* picker(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setFont(theme::font(13));
    box->setMinimumWidth(170);
    return box;
}

QCheckBox* toggle(QWidget* parent) {
    auto* box = new QCheckBox(parent);
    return box;
}

// Options are rebuilt just when their number changes: the first call finds 0 entries against, say,
// 3 options and adds all three; later calls move the index alone. The texts of an equally long
// list are therefore kept as they are. The blocker also covers the index changes that clear() and
// addItem() bring.
void fill(QComboBox* box, const PickerContent& content) {
    const QSignalBlocker block(box);
    if (box->count() != int(content.options.size())) {
        box->clear();
        for (const auto& o : content.options) box->addItem(q(o));
    }
    box->setCurrentIndex(content.index);
}

void apply(Stepper* stepper, const StepperContent& content) {
    stepper->setText(q(content.label));
    stepper->setEnabled(content.enabled);
    stepper->setCanStep(content.canDown, content.canUp);
}

// setChecked() can emit toggled, which the blocker holds back; clicked comes from user action
// alone, so showing the model's value does not write it back.
void setChecked(QCheckBox* box, bool on) {
    const QSignalBlocker block(box);
    box->setChecked(on);
}

QLabel* note(const QString& text, int px, QWidget* parent) {
    auto* l = theme::label(text, px, QFont::Normal, theme::Tone::secondary, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// The services parameter has been moved from once the body starts, so the code below uses
// services_. The login state is read here because apply() needs it at the end.
SettingsWindow::SettingsWindow(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedWidth(460);
    launchAtLogin_ = services_.loginItem.isEnabled();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // Built from default state solely for the section titles, row labels and footnote, which are
    // set once; values, changing notes and the version come from apply().
    const SettingsContent fixed =
        settingsContent(SettingsViewState{}, false, services_.actions.hotKeyDisplayName(), DockSupport{}, "");

    // General
    auto* general = new Section(q(fixed.generalSection), this);
    menuBar_ = picker(general->box());
    row(general, q(fixed.menuBar.label), menuBar_);
    login_ = toggle(general->box());
    row(general, q(fixed.loginToggle), login_);
    loginErrorLabel_ = theme::label({}, 11, QFont::Normal, theme::Tone::primary, general->box());
    loginErrorLabel_->setWordWrap(true);
    theme::setTextColor(loginErrorLabel_, theme::color(palette::red));
    general->rows()->addWidget(loginErrorLabel_);
    column->addWidget(general);
    // activated fires on a user's choice, not when fill() sets the index. The index is looked up
    // in allCases, so the picker's options have to stay in that order: entry 1 stands for the
    // second case.
    connect(menuBar_, &QComboBox::activated, this, [this](int i) {
        services_.monitor.setMenuBarDisplay(quorvel::allCases<MenuBarDisplay>()[std::size_t(i)]);
    });
    connect(login_, &QCheckBox::clicked, this, [this](bool on) { setLaunchAtLogin(on); });

    // Floating monitor
    auto* floating = new Section(q(fixed.floatingSection), this);
    floating_ = toggle(floating->box());
    row(floating, q(fixed.floatingToggle), floating_);
    theme_ = picker(floating->box());
    row(floating, q(fixed.theme.label), theme_);
    look_ = picker(floating->box());
    row(floating, q(fixed.look.label), look_);
    floatingNote_ =
        note(QStringLiteral("The suite's floating bar replaces it while two Quorvel apps run."), 11, floating->box());
    floating->rows()->addWidget(floatingNote_);
    column->addWidget(floating);
    connect(floating_, &QCheckBox::clicked, this, [this](bool on) { services_.monitor.setFloatingVisible(on); });
    connect(theme_, &QComboBox::activated, this,
            [this](int i) { services_.monitor.setFloatingTheme(quorvel::allCases<FloatingTheme>()[std::size_t(i)]); });
    connect(look_, &QComboBox::activated, this,
            [this](int i) { services_.monitor.setFloatingLook(quorvel::allCases<FloatingLook>()[std::size_t(i)]); });

    // Suite: the kit's own section, nothing added.
    auto* suite = new Section(q(fixed.suiteSection), this);
    // With no callback, or one that returns null, the section keeps its header over an empty box.
    if (services_.suiteSection)
        if (QWidget* kit = services_.suiteSection(suite->box())) suite->rows()->addWidget(kit);
    column->addWidget(suite);

    // Taskbar badges
    auto* dock = new Section(q(fixed.dockSection), this);
    dock_ = picker(dock->box());
    row(dock, q(fixed.dockBadges.label), dock_);
    memory_ = new Stepper(dock->box());
    dock->rows()->addWidget(memory_);
    cpu_ = new Stepper(dock->box());
    dock->rows()->addWidget(cpu_);
    dockNote_ = theme::label({}, 11, QFont::Normal, theme::Tone::primary, dock->box());
    dockNote_->setWordWrap(true);
    theme::setTextColor(dockNote_, theme::color(palette::orange));
    dock->rows()->addWidget(dockNote_);
    column->addWidget(dock);
    connect(dock_, &QComboBox::activated, this,
            [this](int i) { services_.monitor.setDockBadges(quorvel::allCases<DockBadgeMode>()[std::size_t(i)]); });
    // The handlers take no number from the stepper: a step starts from the record the model has at
    // the click, and the whole resulting record is written back.
    connect(memory_, &Stepper::steppedUp, this, [this] {
        services_.monitor.setDockBadgeSettings(
            thresholds::memorySteppedBy(services_.monitor.settingsState().dockBadgeSettings, true));
    });
    connect(memory_, &Stepper::steppedDown, this, [this] {
        services_.monitor.setDockBadgeSettings(
            thresholds::memorySteppedBy(services_.monitor.settingsState().dockBadgeSettings, false));
    });
    connect(cpu_, &Stepper::steppedUp, this, [this] {
        services_.monitor.setDockBadgeSettings(
            thresholds::cpuSteppedBy(services_.monitor.settingsState().dockBadgeSettings, true));
    });
    connect(cpu_, &Stepper::steppedDown, this, [this] {
        services_.monitor.setDockBadgeSettings(
            thresholds::cpuSteppedBy(services_.monitor.settingsState().dockBadgeSettings, false));
    });

    // Background alerts: every change writes the whole record.
    auto* alerts = new Section(q(fixed.alertsSection), this);
    pressure_ = toggle(alerts->box());
    row(alerts, q(fixed.memoryPressureToggle), pressure_);
    lowDisk_ = toggle(alerts->box());
    row(alerts, q(fixed.lowDiskToggle), lowDisk_);
    lowDiskStepper_ = new Stepper(alerts->box());
    alerts->rows()->addWidget(lowDiskStepper_);
    heavyApp_ = toggle(alerts->box());
    row(alerts, q(fixed.heavyAppToggle), heavyApp_);
    heavyAppStepper_ = new Stepper(alerts->box());
    alerts->rows()->addWidget(heavyAppStepper_);
    alerts->rows()->addWidget(note(q(fixed.alertsFootnote), 11, alerts->box()));
    column->addWidget(alerts);
    // Read, change, write back: switching lowDiskEnabled on carries the other alert fields over
    // from the record just read. The lambda is copied into the handlers below, so it captures this
    // and nothing local to the constructor.
    auto alertChange = [this](auto change) {
        AlertSettings a = services_.monitor.settingsState().alertSettings;
        change(a);
        services_.monitor.setAlertSettings(a);
    };
    connect(pressure_, &QCheckBox::clicked, this,
            [alertChange](bool on) { alertChange([on](AlertSettings& a) { a.memoryPressureEnabled = on; }); });
    connect(lowDisk_, &QCheckBox::clicked, this,
            [alertChange](bool on) { alertChange([on](AlertSettings& a) { a.lowDiskEnabled = on; }); });
    connect(heavyApp_, &QCheckBox::clicked, this,
            [alertChange](bool on) { alertChange([on](AlertSettings& a) { a.heavyAppEnabled = on; }); });
    connect(lowDiskStepper_, &Stepper::steppedUp, this,
            [alertChange] { alertChange([](AlertSettings& a) { a = thresholds::lowDiskSteppedBy(a, true); }); });
    connect(lowDiskStepper_, &Stepper::steppedDown, this,
            [alertChange] { alertChange([](AlertSettings& a) { a = thresholds::lowDiskSteppedBy(a, false); }); });
    connect(heavyAppStepper_, &Stepper::steppedUp, this,
            [alertChange] { alertChange([](AlertSettings& a) { a = thresholds::heavyAppSteppedBy(a, true); }); });
    connect(heavyAppStepper_, &Stepper::steppedDown, this,
            [alertChange] { alertChange([](AlertSettings& a) { a = thresholds::heavyAppSteppedBy(a, false); }); });

    // Version
    auto* about = new Section({}, this);
    version_ = theme::label({}, 11, QFont::Normal, theme::Tone::secondary, about->box());
    about->rows()->addWidget(version_);
    column->addWidget(about);

    // Settings and suite changes both lead to the same full update. Subscriptions tell of later
    // changes, so the separate function catches up on earlier ones.
    live_ = std::make_unique<LiveBinding>(
        this,
        [this] {
            std::vector<quorvel::Subscription> s;
            s.push_back(services_.monitor.subscribeSettings([this] { apply(); }));
            s.push_back(services_.suite.subscribeSuite([this] { apply(); }));
            return s;
        },
        [this] { apply(); });
    apply();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::page(palette()));
}

void SettingsWindow::fitHeight(int passes) {
    // Exactly 460 wide and as tall as the content, so the window follows
    // it. Wrapped notes know their height only after a layout pass at
    // their new width, so the fit runs again on the next turns.
    QLayout* l = layout();
    // Cached hints are dropped and the layout redone before measuring, so the height below
    // reflects the current texts.
    l->invalidate();
    l->activate();
    // The larger of two measures wins: 612 for the width of 460 and a hint of 590 give 612; a
    // layout without height-for-width counts as 0 and the hint decides.
    const int h = std::max(l->hasHeightForWidth() ? l->totalHeightForWidth(460) : 0, l->totalSizeHint().height());
    // The second test catches a window whose height happens to match but isn't fixed yet; once it
    // is fixed, an unchanged height causes no new resize.
    if (h != height() || minimumHeight() != maximumHeight()) setFixedHeight(h);
    // Starting from 3, the fit runs at once, then with 2 and 1 from the event loop, and the last
    // sets no timer. With this as context, a pending call is dropped if the window is destroyed.
    if (passes > 1) QTimer::singleShot(0, this, [this, passes] { fitHeight(passes - 1); });
}

// An empty string from setEnabled() means success, and the requested value can be taken over. On
// failure the error text is kept for the label until a later call succeeds or brings a new one.
void SettingsWindow::setLaunchAtLogin(bool on) {
    const std::string error = services_.loginItem.setEnabled(on);
    if (error.empty()) {
        loginError_.reset();
        launchAtLogin_ = on;
    } else {
        loginError_ = "Couldn't change login item: " + error;
        // The toggle shows the login item's real state; setting it back
        // changes nothing on disk.
        launchAtLogin_ = services_.loginItem.isEnabled();
    }
    // No subscription here reports the login item, so the window updates itself; this also sets
    // the checkbox to the real state after a failure.
    apply();
}

void SettingsWindow::apply() {
#ifdef QUORVEL_BRENLIX_VERSION
    const std::string version = QUORVEL_BRENLIX_VERSION;
#else
    const std::string version;
#endif
    DockSupport dock;
    // Without callbacks the source counts as unreadable and compositing as present.
    dock.readable = services_.dockSourceReadable ? services_.dockSourceReadable() : false;
    dock.compositing = services_.dockCompositing ? services_.dockCompositing() : true;
    content_ = settingsContent(services_.monitor.settingsState(), services_.suite.suiteState().isActive,
                               services_.actions.hotKeyDisplayName(), dock, version);
    const SettingsViewState state = services_.monitor.settingsState();
    fill(menuBar_, content_.menuBar);
    setChecked(login_, launchAtLogin_);
    loginErrorLabel_->setVisible(loginError_.has_value());
    loginErrorLabel_->setText(loginError_ ? q(*loginError_) : QString());
    setChecked(floating_, state.floatingVisible);
    fill(theme_, content_.theme);
    fill(look_, content_.look);
    floatingNote_->setVisible(content_.floatingNote.has_value());
    fill(dock_, content_.dockBadges);
    // The app:: prefix reaches the free function for steppers; inside the class, plain apply would
    // find the member, which takes no arguments.
    app::apply(memory_, content_.memoryThreshold);
    app::apply(cpu_, content_.cpuThreshold);
    dockNote_->setVisible(content_.dockAccessNote.has_value());
    dockNote_->setText(content_.dockAccessNote ? q(*content_.dockAccessNote) : QString());
    setChecked(pressure_, state.alertSettings.memoryPressureEnabled);
    setChecked(lowDisk_, state.alertSettings.lowDiskEnabled);
    app::apply(lowDiskStepper_, content_.lowDiskThreshold);
    setChecked(heavyApp_, state.alertSettings.heavyAppEnabled);
    app::apply(heavyAppStepper_, content_.heavyAppThreshold);
    version_->setText(q(content_.version));
    // Comes last, since the texts and visible notes set above decide the height.
    fitHeight(3);
}

}  // namespace brenlix::app
