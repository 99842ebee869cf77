#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <cstdlib>
#include <filesystem>

#include "QuorvelUI/KitFakes.h"
#include "Support/Files.h"
#include "QuorvelUI/Qt/SuiteMarkPainter.h"
#include "QuorvelUI/Qt/TrayStatusItem.h"
#include "QuorvelUI/Widgets/FloatingPanelWindow.h"
#include "QuorvelUI/Widgets/KitStyle.h"
#include "QuorvelUI/Widgets/LevelGlyph.h"
#include "QuorvelUI/Widgets/SuiteFloatingBar.h"
#include "QuorvelUI/Widgets/SuitePopover.h"
#include "QuorvelUI/Widgets/SuiteRowsView.h"

namespace quorvel::ui {
namespace {

using namespace testing;

QApplication& app() {
    static int argc = 1;
    static char name[] = "QuorvelUIWidgetsTests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // Nothing of the real home is read or written.
        static quorvel::testing::TemporaryFolder home("quorvel-widgets-home");
        std::filesystem::create_directories(home.path() / "runtime");
        std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home.path() / "runtime").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *instance;
}

std::vector<QString> labelTexts(const QWidget& root) {
    std::vector<QString> out;
    for (QLabel* label : root.findChildren<QLabel*>()) out.push_back(label->text());
    return out;
}

bool hasLabel(const QWidget& root, const QString& text) {
    for (const QString& t : labelTexts(root))
        if (t == text) return true;
    return false;
}

class FakeApps final : public AppDirectory {
public:
    std::vector<Entry> installed() const override { return entries; }
    void open(const Entry& entry) override { opened.push_back(entry.app); }
    std::vector<Entry> entries;
    std::vector<SuiteApp> opened;
};

// A participant with members kesmar and pellin running and fulbo stopped.
struct Scene {
    Scene() {
        app();
        rig.desktop();
        participant = rig.make(SuiteApp::brenlix);
        participant->publish(GlanceLevel::ok, {cpu(12.5), GlanceMetric("mem", "Memory", 3, "GB", GlanceLevel::ok)}, 10);
        rig.writeRecord(rig.other(SuiteApp::kesmar,
                                  {GlanceMetric("q", "<b>x<img src=a>", 4, "<i>", GlanceLevel::notice),
                                   GlanceMetric("s", "Sync", StateWord::paused, GlanceLevel::ok),
                                   GlanceMetric("r", "Rate", 1234.5, "", GlanceLevel::ok)},
                                  false, GlanceLevel::notice));
        rig.writeRecord(rig.other(SuiteApp::fulbo, {cpu(1)}));
        rig.writeRecord(GlanceRecord(SuiteApp::fulbo, false, GlanceState::stopped, rig.now(), 10, GlanceLevel::ok, {}));
        rig.writeRecord(rig.other(SuiteApp::pellin, {GlanceMetric("t", "Temp", 61, "°C", GlanceLevel::alert)}, false,
                                  GlanceLevel::alert));
    }
    Rig rig;
    std::unique_ptr<SuiteParticipant> participant;
};

std::filesystem::path screenshots() {
    std::filesystem::path dir = std::filesystem::path(QUORVEL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(SuiteRowsViewWidget, RunningAndStoppedMembersWithPeerTextShownLiterally) {
    Scene scene;
    SuiteRowsView view(*scene.participant, true);
    EXPECT_TRUE(hasLabel(view, "Brenlix"));
    EXPECT_TRUE(hasLabel(view, "Kesmar"));
    EXPECT_TRUE(hasLabel(view, "Fulbo"));
    EXPECT_TRUE(hasLabel(view, "not running"));
    EXPECT_TRUE(hasLabel(view, "Pellin"));
    EXPECT_TRUE(hasLabel(view, "12.5\u00A0%"));
    EXPECT_TRUE(hasLabel(view, "Paused"));
    EXPECT_TRUE(hasLabel(view, "4\u00A0<i>")) << "the unit shows as typed";
    bool literal = false;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        if (label->text() == "<b>x<img src=a>") literal = true;
    }
    EXPECT_TRUE(literal);
    int opens = 0;
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == "Open") ++opens;
    EXPECT_EQ(opens, 3) << "running rows only";
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->accessibleName() == "Open Quorvel Kesmar") button->click();
    EXPECT_EQ(scene.rig.open.posted, std::vector<SuiteApp>{SuiteApp::kesmar});
}

TEST(SuiteRowsViewWidget, FollowsTheParticipant) {
    Scene scene;
    SuiteRowsView view(*scene.participant, false);
    EXPECT_TRUE(view.findChildren<QPushButton*>().isEmpty()) << "no Open buttons when not asked for";
    scene.rig.writeRecord(scene.rig.other(SuiteApp::tamsel, {GlanceMetric("n", "Notes", 8, "", GlanceLevel::ok)}));
    QApplication::processEvents();
    EXPECT_TRUE(hasLabel(view, "Tamsel"));
}

TEST(PeerText, ExactMarkupShowsAsItsCharacters) {
    app();
    const QString peer = "<b>x</b><img src=a>";
    QLabel* label = KitStyle::label(peer, KitStyle::font(12));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), peer);
    delete label;
    EXPECT_EQ(plainForMarkup(peer), "<p style='white-space:pre'>&lt;b&gt;x&lt;/b&gt;&lt;img src=a&gt;</p>");
    EXPECT_EQ(plainForMarkup("Quorvel suite, ok"), "Quorvel suite, ok");
}

TEST(SuitePopoverWidget, PickersSwitchAndApps) {
    Scene scene;
    FakeApps apps;
    apps.entries = {{SuiteApp::brenlix, "/x/com.quorvel.brenlix.desktop"}, {SuiteApp::kesmar, "/x/com.quorvel.kesmar.desktop"}};
    scene.rig.locks.latest().acquire();
    scene.rig.executor.runAll();
    ASSERT_TRUE(scene.participant->isHost().get());
    // The popover reads the app directory through the participant's desktop.
    auto desktop = scene.rig.desktop();
    desktop.apps = &apps;
    SuiteParticipant viewer(SuiteApp::brenlix, scene.rig.folders, desktop, {});
    SuitePopover popover(*scene.participant);
    popover.adjustSize();
    EXPECT_EQ(popover.width(), SuitePopover::fixedWidth);
    QComboBox* first = popover.picker(0);
    ASSERT_EQ(first->count(), 1 + 2 + 3 + 1) << "None, then every running member's metrics";
    EXPECT_EQ(first->itemText(0), "None");
    EXPECT_EQ(first->currentText(), "Brenlix: CPU") << "without a choice: what the item shows";
    EXPECT_EQ(popover.picker(1)->currentText(), "None");
    EXPECT_EQ(first->itemText(3), "Kesmar: <b>x<img src=a>");

    popover.picker(1)->setCurrentIndex(5);
    emit popover.picker(1)->activated(5);
    ASSERT_TRUE(scene.participant->settings().menuBarValues);
    EXPECT_EQ(*scene.participant->settings().menuBarValues,
              (std::vector<MetricRef>{MetricRef(SuiteApp::brenlix, "cpu"), MetricRef(SuiteApp::kesmar, "r")}));
    EXPECT_EQ(popover.picker(1)->currentText(), "Kesmar: Rate");

    // A stored choice that is not among the options shows None and stays.
    SuiteSettings s = scene.participant->settings();
    s.menuBarValues = std::vector<MetricRef>{MetricRef(SuiteApp::wendi, "gone")};
    scene.participant->setSettings(s);
    EXPECT_EQ(popover.picker(0)->currentText(), "None");
    EXPECT_EQ(scene.participant->settings().menuBarValues->front().metric, "gone");

    popover.floatingSwitch()->click();
    EXPECT_TRUE(scene.participant->settings().floatingVisible);
    EXPECT_EQ(popover.floatingSwitch()->accessibleName(), "Show floating bar, shortcut Ctrl+Alt+M");

    SuitePopover withApps(viewer);
    withApps.show();
    std::vector<QString> links;
    for (QPushButton* b : withApps.findChildren<QPushButton*>())
        if (b->isFlat() && b->accessibleName().startsWith("Open Quorvel")) links.push_back(b->text());
    EXPECT_EQ(links, (std::vector<QString>{"Quorvel Brenlix", "Quorvel Kesmar"}));
    for (QPushButton* b : withApps.findChildren<QPushButton*>())
        if (b->text() == "Quorvel Kesmar") b->click();
    EXPECT_EQ(apps.opened, std::vector<SuiteApp>{SuiteApp::kesmar});
}

TEST(SuitePopoverWidget, ANonHostCannotChangeTheSettings) {
    Scene scene;
    SuitePopover popover(*scene.participant);
    popover.floatingSwitch()->click();
    EXPECT_FALSE(scene.participant->settings().floatingVisible);
    EXPECT_FALSE(popover.floatingSwitch()->isChecked()) << "the switch goes back";
}

TEST(SuiteFloatingBarWidget, CompactLinesAndExpanding) {
    Scene scene;
    scene.rig.locks.latest().acquire();
    scene.rig.executor.runAll();
    SuiteFloatingBar bar(*scene.participant);
    EXPECT_TRUE(hasLabel(bar, "Quorvel"));
    EXPECT_TRUE(hasLabel(bar, "4\u00A0<i>  Paused")) << "at most two values per member";
    EXPECT_TRUE(hasLabel(bar, "not running"));
    EXPECT_EQ(bar.chevron()->accessibleName(), "Expand floating bar");
    bar.chevron()->click();
    EXPECT_TRUE(scene.participant->settings().floatingExpanded);
    EXPECT_EQ(bar.chevron()->accessibleName(), "Collapse floating bar");
    EXPECT_EQ(bar.findChildren<QScrollArea*>().size(), 1);
    for (QLabel* label : bar.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(SuiteFloatingBarWidget, FiveMembersFitTheCollapsedBar) {
    Scene scene;
    scene.rig.writeRecord(scene.rig.other(SuiteApp::tamsel, {cpu(2)}));
    SuiteFloatingBar bar(*scene.participant);
    const int needed = bar.heightForWidth(300);
    EXPECT_GT(needed, 132) << "five members and the header need more than the fixed height";
    SuiteFloatingBar* content = new SuiteFloatingBar(*scene.participant);
    FloatingPanelWindow sized({300, 132}, content);
    EXPECT_EQ(sized.fittingHeight(300), content->heightForWidth(300));
}

TEST(FloatingPanelWindowWidget, TheCollapsedBarGrowsToFitFiveMembers) {
    Scene scene;
    scene.rig.writeRecord(scene.rig.other(SuiteApp::tamsel, {cpu(2)}));
    WidgetPanelBackend backend;
    FloatingPanel panel(
        backend, [&](Size size) { return backend.makeWindow(size, *scene.participant, {}); }, {300, 132}, {340, 460},
        std::nullopt, [](Point) {}, 1.0);
    panel.show();
    ASSERT_NE(panel.window(), nullptr);
    EXPECT_GT(panel.window()->frame().height(), 132);
    EXPECT_EQ(panel.window()->frame().width(), 300);
    panel.setExpanded(true);
    EXPECT_EQ(panel.window()->frame().height(), 460);
}

TEST(TrayStatusItemWidget, WithoutATrayTheMemberDoesNotClaimHostingAndPeerTextStaysPlain) {
    Scene scene;
    SuiteSettings withPosition;
    withPosition.statusItemPosition = 240;
    quorvel::testing::writeFile(scene.rig.folders[0].settingsURL(), withPosition.encode());
    auto desktop = scene.rig.desktop();
    desktop.statusItems = TrayStatusItem::factory(scene.rig.defaults, [](SuiteParticipant& p) -> QWidget* {
        return new SuitePopover(p);
    });
    SuiteParticipant member(SuiteApp::pellin, scene.rig.folders, desktop, {});
    scene.rig.locks.latest().acquire();
    scene.rig.executor.runAll();
    ASSERT_NE(member.host(), nullptr);
    EXPECT_EQ(SuiteStatusItemPosition::read(scene.rig.defaults), 240) << "seeded before the item is made";
    scene.rig.advance(3.1);
    EXPECT_FALSE(member.isHost().get()) << "the offscreen platform has no system tray";
    auto* item = dynamic_cast<TrayStatusItem*>(member.host()->statusItem());
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isVisible());
    MenuBarValues values{{MetricRef(SuiteApp::kesmar, "q"), GlanceMetric("q", "<b>x<img src=a>", 4, "", GlanceLevel::ok)}};
    item->update(values, GlanceLevel::notice);
    EXPECT_EQ(item->toolTip(), "<p style='white-space:pre'>Quorvel suite, &lt;b&gt;x&lt;img src=a&gt; 4, notice</p>");
    member.shutdown();
}

TEST(SuiteSettingsSectionWidget, TheToggleIsTheOwnIconSetting) {
    Scene scene;
    SuiteSettingsSection section(*scene.participant);
    EXPECT_FALSE(section.toggle()->isChecked());
    section.toggle()->click();
    EXPECT_TRUE(scene.participant->showOwnIconSetting());
    EXPECT_EQ(scene.rig.defaults.boolean(SuiteParticipant::showOwnIconKey), true);
    // The Linux words: the tray for the menu bar.
    EXPECT_EQ(section.toggle()->text(), "Show my own tray icon");
    EXPECT_TRUE(hasLabel(section, "When two or more Quorvel apps are running they share one tray icon with a "
                                  "readout of the whole suite."));
}

TEST(LevelGlyphWidget, OkTakesNoSpace) {
    app();
    LevelGlyph ok(GlanceLevel::ok);
    EXPECT_EQ(ok.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(ok.isHidden());
    LevelGlyph notice(GlanceLevel::notice);
    EXPECT_EQ(notice.accessibleName(), "notice");
    LevelGlyph alert(GlanceLevel::alert);
    EXPECT_EQ(alert.accessibleName(), "alert");
    const QImage mark = SuiteMarkPainter::image(GlanceLevel::alert, Qt::red, 2.0);
    EXPECT_EQ(mark.size(), QSize(60, 32));
    EXPECT_EQ(SuiteMarkPainter::image(GlanceLevel::ok, Qt::black).size(), QSize(16, 16));
}

TEST(FloatingPanelWindowWidget, FramesCrossTheBoundaryInSharedCoordinates) {
    app();
    FloatingPanelWindow window({300, 132}, nullptr);
    const ScreenCoordinates map = currentScreenCoordinates();
    const Rect frame(100, 200, 300, 132);
    window.setFrame(frame);
    EXPECT_EQ(window.geometry().topLeft(), QPoint(100, int(map.primaryBottom) - 332));
    EXPECT_EQ(window.frame(), frame);
}

TEST(Screenshots, PopoverAndFloatingBar) {
    Scene scene;
    scene.rig.locks.latest().acquire();
    scene.rig.executor.runAll();
    SuitePopover popover(*scene.participant);
    popover.adjustSize();
    const QImage pop = popover.grab().toImage();
    ASSERT_TRUE(pop.save(QString::fromStdString((screenshots() / "suite-popover-offscreen.png").string())));
    SuiteFloatingBar bar(*scene.participant);
    bar.resize(300, std::max(132, bar.heightForWidth(300)));
    ASSERT_TRUE(bar.grab().toImage().save(QString::fromStdString((screenshots() / "suite-floating-bar-offscreen.png").string())));
    SuiteSettings s = scene.participant->settings();
    s.floatingExpanded = true;
    scene.participant->setSettings(s);
    bar.resize(340, 460);
    ASSERT_TRUE(bar.grab().toImage().save(
        QString::fromStdString((screenshots() / "suite-floating-bar-expanded-offscreen.png").string())));
}

}  // namespace
}  // namespace quorvel::ui
