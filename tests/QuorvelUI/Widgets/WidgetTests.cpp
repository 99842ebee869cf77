/*
 * Exercises the suite's Qt widgets on the offscreen platform, without a real desktop, tray or peer
 * process. A Scene gives each test that needs suite data one participant, and the test plays the
 * other members by writing their records through the Rig. Views built on that participant are then
 * read back through their labels, pickers, buttons and geometry. Tests that change shared settings
 * first take the host lock and run the executor, because a member that is not the host has its
 * changes refused. Later tests keep widget pointers across rewritten records to show that views
 * are updated in place and not rebuilt.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <cstdlib>
#include <filesystem>

#include "QuorvelUI/KitFakes.h"
#include "QuorvelUI/Qt/SuiteMarkPainter.h"
#include "QuorvelUI/Qt/TrayStatusItem.h"
#include "QuorvelUI/Widgets/FloatingPanelWindow.h"
#include "QuorvelUI/Widgets/KitStyle.h"
#include "QuorvelUI/Widgets/LevelGlyph.h"
#include "QuorvelUI/Widgets/SuiteFloatingBar.h"
#include "QuorvelUI/Widgets/SuitePopover.h"
#include "QuorvelUI/Widgets/SuiteRowsView.h"
#include "Support/Files.h"

namespace quorvel::ui {
namespace {

using namespace testing;

// Makes the one QApplication on the first call and returns the same one afterwards. QApplication
// keeps referring to argc and argv for its whole life, so both are static. A test that builds a
// widget must have called this first, directly or through Scene.
QApplication& app() {
    static int argc = 1;
    static char name[] = "QuorvelUIWidgetsTests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // Nothing of the real home is read or written.
        static quorvel::testing::TemporaryFolder home("quorvel-widgets-home");
        // The runtime folder must belong to its user alone, mode 0700, or Qt complains about
        // XDG_RUNTIME_DIR; create_directories by itself would leave the mode to the umask.
        std::filesystem::create_directories(home.path() / "runtime");
        std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home.path() / "runtime").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Qt reads the platform name and the folders from the environment, so this comes after the
        // setenv calls. The object is not deleted, which keeps it out of the order in which
        // statics are destroyed at exit.
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Searches at every depth and includes hidden labels, so a match shows that a label exists, not
// that it can be seen.
std::vector<QString> labelTexts(const QWidget& root) {
    std::vector<QString> out;
    for (QLabel* label : root.findChildren<QLabel*>()) out.push_back(label->text());
    return out;
}

// Compares the whole text exactly: "4" does not match a label that reads "4 GB".
bool hasLabel(const QWidget& root, const QString& text) {
    for (const QString& t : labelTexts(root))
        if (t == text) return true;
    return false;
}

// Returns the entries a test has put in and notes each opened app in order, without starting
// anything.
class FakeApps final : public AppDirectory {
public:
    std::vector<Entry> installed() const override { return entries; }
    void open(const Entry& entry) override { opened.push_back(entry.app); }
    std::vector<Entry> entries;
    std::vector<SuiteApp> opened;
};

// A participant with members kesmar and pellin running and fulbo stopped.
struct Scene {
    // app() comes first because Qt widgets need a QApplication. The participant is brenlix with
    // two metrics. It is not the host until a test acquires the lock and runs the executor.
    Scene() {
        app();
        rig.desktop();
        participant = rig.make(SuiteApp::brenlix);
        participant->publish(GlanceLevel::ok, {cpu(12.5), GlanceMetric("mem", "Memory", 3, "GB", GlanceLevel::ok)}, 10);
        // Kesmar covers three kinds of value: markup in both label and unit, a state word in place
        // of a number, and a number without a unit. Tests count on this order, for pickers as well
        // as for the two values of a compact line.
        rig.writeRecord(rig.other(SuiteApp::kesmar,
                                  {GlanceMetric("q", "<b>x<img src=a>", 4, "<i>", GlanceLevel::notice),
                                   GlanceMetric("s", "Sync", StateWord::paused, GlanceLevel::ok),
                                   GlanceMetric("r", "Rate", 1234.5, "", GlanceLevel::ok)},
                                  false, GlanceLevel::notice));
        // Fulbo writes a running record and then a stopped one without metrics, so it is a member
        // that has been seen and has ended, not one that was never there.
        rig.writeRecord(rig.other(SuiteApp::fulbo, {cpu(1)}));
        rig.writeRecord(GlanceRecord(SuiteApp::fulbo, false, GlanceState::stopped, rig.now(), 10, GlanceLevel::ok, {}));
        rig.writeRecord(rig.other(SuiteApp::pellin, {GlanceMetric("t", "Temp", 61, "°C", GlanceLevel::alert)}, false,
                                  GlanceLevel::alert));
    }
    // Declared before the participant so that it is destroyed after it.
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
    // Value and unit are joined by a no-break space, U+00A0. An ordinary space in the expected
    // text would not match.
    EXPECT_TRUE(hasLabel(view, "12.5\u00A0%"));
    EXPECT_TRUE(hasLabel(view, "Paused"));
    EXPECT_TRUE(hasLabel(view, "4\u00A0<i>")) << "the unit shows as typed";
    bool literal = false;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        // A QLabel left at its default format guesses whether its text is rich, and a peer's "<b>"
        // would then be rendered as markup. The format is therefore checked on each label, not
        // just on those that hold peer text now.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        if (label->text() == "<b>x<img src=a>") literal = true;
    }
    EXPECT_TRUE(literal);
    int opens = 0;
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == "Open") ++opens;
    // Brenlix, Kesmar and Pellin run and have a button; Fulbo is stopped and has none.
    EXPECT_EQ(opens, 3) << "running rows only";
    // The buttons all read "Open", so the accessible name is what tells one member's button from
    // another's.
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->accessibleName() == "Open Quorvel Kesmar") button->click();
    EXPECT_EQ(scene.rig.open.posted, std::vector<SuiteApp>{SuiteApp::kesmar});
}

TEST(SuiteRowsViewWidget, FollowsTheParticipant) {
    Scene scene;
    SuiteRowsView view(*scene.participant, false);
    EXPECT_TRUE(view.findChildren<QPushButton*>().isEmpty()) << "no Open buttons when not asked for";
    // Tamsel is written after the view was built, so its row can come only from the view following
    // the participant's changes.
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
    // The label was made without a parent, so no widget deletes it.
    delete label;
    // For places that take a string and may read it as rich text, such as a tooltip, markup is
    // escaped and wrapped in a paragraph that keeps white space. Text that would not be taken for
    // markup comes back unchanged, as the next line shows.
    EXPECT_EQ(plainForMarkup(peer), "<p style='white-space:pre'>&lt;b&gt;x&lt;/b&gt;&lt;img src=a&gt;</p>");
    EXPECT_EQ(plainForMarkup("Quorvel suite, ok"), "Quorvel suite, ok");
}

TEST(SuitePopoverWidget, PickersSwitchAndApps) {
    Scene scene;
    FakeApps apps;
    apps.entries = {{SuiteApp::brenlix, "/x/com.quorvel.brenlix.desktop"},
                    {SuiteApp::kesmar, "/x/com.quorvel.kesmar.desktop"}};
    // Acquiring the lock is only half of becoming host: the work that follows is queued on the
    // rig's executor and runs in runAll(). It is done before the viewer below exists, while the
    // newest lock is still the scene participant's.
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
    // The entries are 0 None, 1 and 2 Brenlix's CPU and Memory, 3 to 5 Kesmar's three metrics in
    // record order, and 6 Pellin's Temp. Fulbo is stopped and adds none.
    ASSERT_EQ(first->count(), 1 + 2 + 3 + 1) << "None, then every running member's metrics";
    EXPECT_EQ(first->itemText(0), "None");
    EXPECT_EQ(first->currentText(), "Brenlix: CPU") << "without a choice: what the item shows";
    EXPECT_EQ(popover.picker(1)->currentText(), "None");
    EXPECT_EQ(first->itemText(3), "Kesmar: <b>x<img src=a>");

    // Entry 5 is "Kesmar: Rate". QComboBox emits activated only for a choice made by the user, not
    // for setCurrentIndex, so the test emits it to stand for the click.
    popover.picker(1)->setCurrentIndex(5);
    emit popover.picker(1)->activated(5);
    ASSERT_TRUE(scene.participant->settings().menuBarValues);
    // Nothing had been chosen before, yet both places are stored: the first keeps the CPU value it
    // was showing by default, and the second takes the new choice.
    EXPECT_EQ(*scene.participant->settings().menuBarValues,
              (std::vector<MetricRef>{MetricRef(SuiteApp::brenlix, "cpu"), MetricRef(SuiteApp::kesmar, "r")}));
    EXPECT_EQ(popover.picker(1)->currentText(), "Kesmar: Rate");

    // A stored choice that is not among the options shows None and stays.
    SuiteSettings s = scene.participant->settings();
    // Wendi has no record in this scene, so no picker has an entry for it. Showing None must not
    // write None back over the stored choice.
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
    // The Open buttons in the rows have accessible names with the same beginning; being flat is
    // what marks the app links.
    for (QPushButton* b : withApps.findChildren<QPushButton*>())
        if (b->isFlat() && b->accessibleName().startsWith("Open Quorvel")) links.push_back(b->text());
    EXPECT_EQ(links, (std::vector<QString>{"Quorvel Brenlix", "Quorvel Kesmar"}));
    for (QPushButton* b : withApps.findChildren<QPushButton*>())
        if (b->text() == "Quorvel Kesmar") b->click();
    // A link goes through the app directory, unlike a row's Open button, whose click lands in
    // rig.open.posted.
    EXPECT_EQ(apps.opened, std::vector<SuiteApp>{SuiteApp::kesmar});
}

// The lock is never acquired here, so the participant is not the host.
TEST(SuitePopoverWidget, ANonHostCannotChangeTheSettings) {
    Scene scene;
    SuitePopover popover(*scene.participant);
    popover.floatingSwitch()->click();
    EXPECT_FALSE(scene.participant->settings().floatingVisible);
    // A checkable button toggles itself on a click before anyone can refuse the change, so the
    // popover has to set it back to the stored setting.
    EXPECT_FALSE(popover.floatingSwitch()->isChecked()) << "the switch goes back";
}

TEST(SuiteFloatingBarWidget, CompactLinesAndExpanding) {
    Scene scene;
    // Expanding is a change to the shared settings, which takes a host.
    scene.rig.locks.latest().acquire();
    scene.rig.executor.runAll();
    SuiteFloatingBar bar(*scene.participant);
    EXPECT_TRUE(hasLabel(bar, "Quorvel"));
    // Kesmar has three metrics; the compact line joins the first two with two spaces and leaves
    // out Rate.
    EXPECT_TRUE(hasLabel(bar, "4\u00A0<i>  Paused")) << "at most two values per member";
    EXPECT_TRUE(hasLabel(bar, "not running"));
    EXPECT_EQ(bar.chevron()->accessibleName(), "Expand floating bar");
    bar.chevron()->click();
    // The chevron does not just alter this bar: it stores floatingExpanded, and the bar takes its
    // new shape from the settings.
    EXPECT_TRUE(scene.participant->settings().floatingExpanded);
    EXPECT_EQ(bar.chevron()->accessibleName(), "Collapse floating bar");
    EXPECT_EQ(bar.findChildren<QScrollArea*>().size(), 1);
    for (QLabel* label : bar.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(SuiteFloatingBarWidget, FiveMembersFitTheCollapsedBar) {
    Scene scene;
    scene.rig.writeRecord(scene.rig.other(SuiteApp::tamsel, {cpu(2)}));
    SuiteFloatingBar bar(*scene.participant);
    // With Tamsel the members are Brenlix, Kesmar, Fulbo, Pellin and Tamsel, a stopped one taking
    // a line too.
    const int needed = bar.heightForWidth(300);
    EXPECT_GT(needed, 132) << "five members and the header need more than the fixed height";
    SuiteFloatingBar* content = new SuiteFloatingBar(*scene.participant);
    FloatingPanelWindow sized({300, 132}, content);
    // The window asks its content for the height at the given width, so both must give the same
    // number.
    EXPECT_EQ(sized.fittingHeight(300), content->heightForWidth(300));
}

TEST(FloatingPanelWindowWidget, TheCollapsedBarGrowsToFitFiveMembers) {
    Scene scene;
    scene.rig.writeRecord(scene.rig.other(SuiteApp::tamsel, {cpu(2)}));
    WidgetPanelBackend backend;
    // The two sizes are the collapsed and the expanded one. Collapsed, 132 is a least height that
    // the content may exceed while the width stays 300; expanded, the height is 460 whatever the
    // rows need, and the body scrolls.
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
    // The settings file must be there before the member is made and becomes host, since the
    // position is copied from it into the member's own defaults on the way to making the item.
    quorvel::testing::writeFile(scene.rig.folders[0].settingsURL(), withPosition.encode());
    auto desktop = scene.rig.desktop();
    desktop.statusItems = TrayStatusItem::factory(scene.rig.defaults,
                                                  [](SuiteParticipant& p) -> QWidget* { return new SuitePopover(p); });
    SuiteParticipant member(SuiteApp::pellin, scene.rig.folders, desktop, {});
    // The newest lock now belongs to the member just made, so Pellin becomes host here and not the
    // scene's participant.
    scene.rig.locks.latest().acquire();
    scene.rig.executor.runAll();
    ASSERT_NE(member.host(), nullptr);
    EXPECT_EQ(SuiteStatusItemPosition::read(scene.rig.defaults), 240) << "seeded before the item is made";
    // Moves the rig's time on past the moment in which an item may still turn visible. After that
    // a host whose item does not show gives up its claim.
    scene.rig.advance(3.1);
    EXPECT_FALSE(member.isHost().get()) << "the offscreen platform has no system tray";
    // isHost() is already false, but the host object and its item still exist, so the item can be
    // tested directly.
    auto* item = dynamic_cast<TrayStatusItem*>(member.host()->statusItem());
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isVisible());
    MenuBarValues values{
        {MetricRef(SuiteApp::kesmar, "q"), GlanceMetric("q", "<b>x<img src=a>", 4, "", GlanceLevel::ok)}};
    item->update(values, GlanceLevel::notice);
    // The closing word is the level passed to update(), notice, and not the metric's own level,
    // which is ok. The peer's label is escaped because tooltips render rich text.
    EXPECT_EQ(item->toolTip(), "<p style='white-space:pre'>Quorvel suite, &lt;b&gt;x&lt;img src=a&gt; 4, notice</p>");
    member.shutdown();
}

TEST(SuiteSettingsSectionWidget, TheToggleIsTheOwnIconSetting) {
    Scene scene;
    SuiteSettingsSection section(*scene.participant);
    EXPECT_FALSE(section.toggle()->isChecked());
    section.toggle()->click();
    EXPECT_TRUE(scene.participant->showOwnIconSetting());
    // The choice is kept in this member's own defaults, not in the shared settings, so it needs no
    // host: no lock is taken in this test.
    EXPECT_EQ(scene.rig.defaults.boolean(SuiteParticipant::showOwnIconKey), true);
    // The Linux words: the tray for the menu bar.
    EXPECT_EQ(section.toggle()->text(), "Show my own tray icon");
    EXPECT_TRUE(hasLabel(section,
                         "When two or more Quorvel apps are running they share one tray icon with a "
                         "readout of the whole suite."));
}

TEST(LevelGlyphWidget, OkTakesNoSpace) {
    app();
    LevelGlyph ok(GlanceLevel::ok);
    // An ok level is shown by nothing at all, so the glyph must not leave a gap in a row. The
    // other two carry their level as an accessible name, so that it does not depend on shape or
    // colour alone.
    EXPECT_EQ(ok.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(ok.isHidden());
    LevelGlyph notice(GlanceLevel::notice);
    EXPECT_EQ(notice.accessibleName(), "notice");
    LevelGlyph alert(GlanceLevel::alert);
    EXPECT_EQ(alert.accessibleName(), "alert");
    const QImage mark = SuiteMarkPainter::image(GlanceLevel::alert, Qt::red, 2.0);
    // At scale 2 the alert mark is 60 by 32 pixels, which is 30 by 16 unscaled: as high as the ok
    // mark below, but wider.
    EXPECT_EQ(mark.size(), QSize(60, 32));
    EXPECT_EQ(SuiteMarkPainter::image(GlanceLevel::ok, Qt::black).size(), QSize(16, 16));
}

TEST(FloatingPanelWindowWidget, FramesCrossTheBoundaryInSharedCoordinates) {
    app();
    FloatingPanelWindow window({300, 132}, nullptr);
    const ScreenCoordinates map = currentScreenCoordinates();
    const Rect frame(100, 200, 300, 132);
    window.setFrame(frame);
    // Shared coordinates count y upwards from the bottom, Qt counts it downwards from the top. The
    // frame's upper edge is at 200 + 132 = 332, so with a primaryBottom of 800 Qt's top would be
    // 468. Reading the frame back must undo this exactly.
    EXPECT_EQ(window.geometry().topLeft(), QPoint(100, int(map.primaryBottom) - 332));
    EXPECT_EQ(window.frame(), frame);
}

// A move is passed on a moment after it, once for a burst of moves (a
// drag), and at once when the panel goes within that moment.
TEST(FloatingPanelWindowWidget, MovesArePassedOnAfterAMomentOrWhenThePanelGoes) {
    app();
    FloatingPanelWindow window({300, 132}, nullptr);
    window.orderFront();
    QApplication::processEvents();
    int moves = 0;
    window.onMoved = [&] { ++moves; };
    // Five moves, to x = 100, 150, 200, 250 and 300, follow each other without a pause, as in a
    // drag. None may be passed on yet.
    for (int x = 100; x <= 300; x += 50) {
        window.move(x, 200);
        QApplication::processEvents();
    }
    EXPECT_EQ(moves, 0);
    // Runs the event loop for up to `ms`, or until `done` holds.
    auto spin = [](qint64 ms, auto done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // The limit is generous for a slow machine; the wait ends as soon as the move is passed on.
    EXPECT_TRUE(spin(10000, [&] { return moves > 0; }));
    // The condition never holds, so this runs for twice the delay, long enough for a second call
    // to show up if the burst had caused one.
    spin(2 * FloatingPanelWindow::moveCheckDelay.count(), [] { return false; });
    EXPECT_EQ(moves, 1);

    window.move(400, 200);
    QApplication::processEvents();
    // Passes the waiting move on at once, without the delay.
    window.flushMove();
    EXPECT_EQ(moves, 2);
    window.move(500, 200);
    QApplication::processEvents();
    // The move to 500 is still waiting when the window closes, and close() drops it. Whoever needs
    // the last position must call flushMove() first.
    window.close();
    spin(2 * FloatingPanelWindow::moveCheckDelay.count(), [] { return false; });
    EXPECT_EQ(moves, 2) << "a closed window passes on nothing";
}

// --- views that change in place ------------------------------------------------

// Every member's record written again as its member does every few seconds:
// the same content under a later `at`.
struct Rewrites {
    // The callback holds this object's address, so a Rewrites must stay where it was made.
    explicit Rewrites(Scene& scene) : scene(scene) {
        subscription = scene.participant->changed().subscribe([this] { ++notified; });
    }
    // Rewrites the two running peers, Kesmar and Pellin. The clock moves 400 ms first, so that the
    // new records differ from the old ones in their time even when the metrics are the same.
    void once(std::vector<GlanceMetric> kesmar = kesmarMetrics()) {
        scene.rig.clock.advance(std::chrono::milliseconds(400));
        Rig& rig = scene.rig;
        rig.writeRecord(rig.other(SuiteApp::kesmar, std::move(kesmar), false, GlanceLevel::notice));
        rig.writeRecord(rig.other(SuiteApp::pellin, {GlanceMetric("t", "Temp", 61, "°C", GlanceLevel::alert)}, false,
                                  GlanceLevel::alert));
        QApplication::processEvents();
    }
    // These must stay equal to Kesmar's metrics in Scene; otherwise the first "unchanged" rewrite
    // would be a real change, and the tests that expect no updates would fail.
    static std::vector<GlanceMetric> kesmarMetrics() {
        return {GlanceMetric("q", "<b>x<img src=a>", 4, "<i>", GlanceLevel::notice),
                GlanceMetric("s", "Sync", StateWord::paused, GlanceLevel::ok),
                GlanceMetric("r", "Rate", 1234.5, "", GlanceLevel::ok)};
    }
    Scene& scene;
    int notified = 0;
    Subscription subscription;
};

// Every widget under `root`, to compare identities before and after.
std::vector<QObject*> widgetsUnder(const QWidget& root) {
    // The pointers are only compared, never followed. Since findChildren returns them in child
    // order, a comparison also notices widgets that were reordered.
    std::vector<QObject*> out;
    for (QWidget* w : root.findChildren<QWidget*>()) out.push_back(w);
    return out;
}

TEST(SuiteViewsInPlace, TenUnchangedRewritesChangeNothingOnScreen) {
    Scene scene;
    scene.rig.locks.latest().acquire();
    scene.rig.executor.runAll();
    ASSERT_TRUE(scene.participant->isHost().get());
    SuiteSettings s = scene.participant->settings();
    // Gives the first picker a choice that is not the default, so that falling back to "Brenlix:
    // CPU" would be noticed.
    s.menuBarValues = std::vector<MetricRef>{MetricRef(SuiteApp::kesmar, "r")};
    scene.participant->setSettings(s);
    SuitePopover popover(*scene.participant);
    popover.show();
    auto* rows = popover.findChild<SuiteRowsView*>();
    ASSERT_NE(rows, nullptr);
    SuiteFloatingBar floating(*scene.participant);
    floating.resize(300, 160);
    floating.show();
    int reshaped = 0;
    floating.onContentChanged = [&] { ++reshaped; };

    QComboBox* first = popover.picker(0);
    QComboBox* second = popover.picker(1);
    ASSERT_EQ(first->currentText(), "Kesmar: Rate");
    // This moves only the highlight in the list; the picker's chosen entry remains None.
    second->view()->setCurrentIndex(second->model()->index(3, 0));  // the entry under the pointer
    int refills = 0;
    // Filling a picker anew removes its old entries, so a removed row counts as a refill.
    for (QComboBox* combo : {first, second})
        QObject::connect(combo->model(), &QAbstractItemModel::rowsRemoved, [&] { ++refills; });

    // Taken after the call of view() above, because QComboBox creates its list widgets when they
    // are first asked for. An earlier snapshot would lack them and differ later for no fault of
    // the views.
    const auto popoverWidgets = widgetsUnder(popover);
    const auto collapsedWidgets = widgetsUnder(floating);
    QWidget* kesmarRow = rows->rowFor(SuiteApp::kesmar);
    QPushButton* kesmarOpen = rows->openButton(SuiteApp::kesmar);
    QWidget* kesmarLine = floating.compactLine(SuiteApp::kesmar);
    ASSERT_TRUE(kesmarRow && kesmarOpen && kesmarLine);

    Rewrites rewrites(scene);
    for (int i = 0; i < 10; ++i) rewrites.once();
    // At least ten and not exactly ten, since each round writes two records.
    EXPECT_GE(rewrites.notified, 10) << "every rewrite reaches the views";
    EXPECT_EQ(rows->rowFor(SuiteApp::kesmar), kesmarRow);
    EXPECT_EQ(rows->openButton(SuiteApp::kesmar), kesmarOpen);
    EXPECT_EQ(floating.compactLine(SuiteApp::kesmar), kesmarLine);
    EXPECT_EQ(widgetsUnder(popover), popoverWidgets) << "no widget made or destroyed";
    EXPECT_EQ(widgetsUnder(floating), collapsedWidgets);
    EXPECT_EQ(reshaped, 0);
    EXPECT_EQ(refills, 0) << "the pickers are not refilled";
    EXPECT_EQ(first->currentText(), "Kesmar: Rate");
    EXPECT_EQ(second->currentText(), "None");
    EXPECT_EQ(second->view()->currentIndex().row(), 3) << "the highlighted entry stays";

    // Expanded, in a panel shorter than the rows: the body scrolls.
    s = scene.participant->settings();
    // Starts from the current settings, so that the chosen menu bar value is kept along with the
    // new flag.
    s.floatingExpanded = true;
    scene.participant->setSettings(s);
    QApplication::processEvents();
    EXPECT_EQ(reshaped, 1);
    QScrollArea* body = floating.expandedBody();
    ASSERT_NE(body, nullptr);
    QScrollBar* bar = body->verticalScrollBar();
    // A scroll bar clamps its value to its maximum, so the body must have more than 20 to scroll
    // or the next line would not set 20.
    ASSERT_GT(bar->maximum(), 20);
    bar->setValue(20);
    // Expanding has replaced the bar's contents, so the comparison needs a new snapshot.
    const auto expandedWidgets = widgetsUnder(floating);
    QPushButton* expandedOpen = floating.expandedRows()->openButton(SuiteApp::kesmar);
    for (int i = 0; i < 10; ++i) rewrites.once();
    EXPECT_EQ(floating.expandedBody(), body);
    EXPECT_EQ(floating.expandedRows()->openButton(SuiteApp::kesmar), expandedOpen);
    EXPECT_EQ(widgetsUnder(floating), expandedWidgets);
    EXPECT_EQ(bar->value(), 20) << "the expanded bar keeps its place";
    EXPECT_EQ(reshaped, 1);
    EXPECT_EQ(refills, 0);
    EXPECT_EQ(second->view()->currentIndex().row(), 3);
}

TEST(SuiteViewsInPlace, AChangedValueIsUpdatedInItsOwnRowAndNewChoicesKeepTheHighlight) {
    Scene scene;
    SuitePopover popover(*scene.participant);
    auto* rows = popover.findChild<SuiteRowsView*>();
    SuiteFloatingBar collapsed(*scene.participant);
    QWidget* kesmarRow = rows->rowFor(SuiteApp::kesmar);
    QWidget* kesmarLine = collapsed.compactLine(SuiteApp::kesmar);
    QComboBox* second = popover.picker(1);
    ASSERT_EQ(second->itemText(3), "Kesmar: <b>x<img src=a>");
    popover.show();
    second->showPopup();  // the list is open, an entry under the pointer
    ASSERT_TRUE(second->view()->isVisible());
    second->view()->setCurrentIndex(second->model()->index(3, 0));

    Rewrites rewrites(scene);
    auto metrics = Rewrites::kesmarMetrics();
    // Just the value goes from 4 to 5; label, unit and level stay, so the choices in the pickers
    // do not change.
    metrics[0] = GlanceMetric("q", "<b>x<img src=a>", 5, "<i>", GlanceLevel::notice);
    rewrites.once(metrics);
    EXPECT_EQ(rows->rowFor(SuiteApp::kesmar), kesmarRow);
    EXPECT_TRUE(hasLabel(*kesmarRow, "5\u00A0<i>"));
    EXPECT_FALSE(hasLabel(*kesmarRow, "4\u00A0<i>"));
    EXPECT_EQ(collapsed.compactLine(SuiteApp::kesmar), kesmarLine);
    // The compact line puts both values in one label, so the untouched "Paused" has to come along
    // in the new text.
    EXPECT_TRUE(hasLabel(*kesmarLine, "5\u00A0<i>  Paused"));

    // A new metric in front: the choices change and the pickers are
    // refilled, the highlighted entry moving with its choice.
    metrics.insert(metrics.begin(), GlanceMetric("n", "New", 1, "", GlanceLevel::ok));
    // The entries become 0 None, 1 CPU, 2 Memory, 3 "Kesmar: New", 4 the highlighted metric. The
    // highlight must go from 3 to 4; staying on row 3 would put another metric under the pointer.
    rewrites.once(metrics);
    EXPECT_EQ(second->itemText(4), "Kesmar: <b>x<img src=a>");
    EXPECT_EQ(second->view()->currentIndex().row(), 4);
    EXPECT_TRUE(second->view()->isVisible()) << "the list stays open";
    EXPECT_EQ(second->currentText(), "None");
    second->hidePopup();
    EXPECT_EQ(rows->rowFor(SuiteApp::kesmar), kesmarRow);
}

TEST(SuiteViewsInPlace, AClickWhosePressAndReleaseStraddleARewriteOpensTheMember) {
    Scene scene;
    // Both colour schemes share one scene, so the posted opens add up: one after the first pass,
    // two after the second.
    for (bool dark : {false, true}) {
        SuiteRowsView rows(*scene.participant, true, dark);
        rows.resize(300, rows.sizeHint().height());
        rows.show();
        QApplication::processEvents();
        QPushButton* open = rows.openButton(SuiteApp::kesmar);
        ASSERT_NE(open, nullptr);
        const QPointF at = QRectF(open->rect()).center();
        const QPointF global = open->mapToGlobal(at);
        // The press and release are sent separately, because click() would do both at once and
        // leave no room for a rewrite between them.
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(open, &press);
        ASSERT_TRUE(open->isDown());
        Rewrites rewrites(scene);
        rewrites.once();
        // Stops the test before the release is sent if the button has been replaced, as the old
        // pointer could then be dangling.
        ASSERT_EQ(rows.openButton(SuiteApp::kesmar), open);
        // For a release, the buttons argument is the state after the event, so it is NoButton,
        // where the press has LeftButton.
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(open, &release);
        EXPECT_EQ(scene.rig.open.posted.size(), dark ? 2u : 1u);
        EXPECT_EQ(scene.rig.open.posted.back(), SuiteApp::kesmar);
    }
}

TEST(SuiteViewsInPlace, MembersComeGoAndStopInTheirOwnRows) {
    Scene scene;
    SuiteRowsView rows(*scene.participant, true);
    QWidget* kesmar = rows.rowFor(SuiteApp::kesmar);
    QWidget* pellin = rows.rowFor(SuiteApp::pellin);
    scene.rig.writeRecord(scene.rig.other(SuiteApp::tamsel, {cpu(2)}));
    QApplication::processEvents();
    ASSERT_NE(rows.rowFor(SuiteApp::tamsel), nullptr);
    EXPECT_EQ(rows.rowFor(SuiteApp::kesmar), kesmar);
    EXPECT_EQ(rows.rowFor(SuiteApp::pellin), pellin);
    scene.rig.writeRecord(
        GlanceRecord(SuiteApp::kesmar, false, GlanceState::stopped, scene.rig.now(), 10, GlanceLevel::ok, {}));
    QApplication::processEvents();
    QWidget* stopped = rows.rowFor(SuiteApp::kesmar);
    ASSERT_NE(stopped, nullptr);
    // The old pointer is only compared here, since its widget may be gone by now.
    EXPECT_NE(stopped, kesmar) << "a stopped member gets its own row";
    EXPECT_TRUE(hasLabel(*stopped, "not running"));
    EXPECT_EQ(rows.openButton(SuiteApp::kesmar), nullptr);
    EXPECT_EQ(rows.rowFor(SuiteApp::pellin), pellin);
}

// --- long peer text -------------------------------------------------------------

// The longest a member may write: 16 scalars of label, 6 of unit.
struct PeerText {
    // Becomes part of the test's name and of the screenshots' file names, so it may hold only
    // ASCII letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::string label;
    std::string unit;
};

// GoogleTest finds this by its name and prints a failing case by its short name, not by its raw
// text.
void PrintTo(const PeerText& c, std::ostream* os) {
    *os << c.name;
}

class LongPeerText : public ::testing::TestWithParam<PeerText> {};

// A member's labels and units are whatever it writes: they are shortened
// inside the popover's fixed width and the floating bar's, and a cut never
// leaves a letter without its marks.
TEST_P(LongPeerText, LabelsAndUnitsStayInsideThePopoverAndTheBar) {
    Scene scene;
    const std::string& label = GetParam().label;
    const std::string& unit = GetParam().unit;
    scene.rig.writeRecord(scene.rig.other(SuiteApp::kesmar,
                                          {GlanceMetric("q", label, 4, unit, GlanceLevel::notice),
                                           GlanceMetric("s", "Sync", StateWord::paused, GlanceLevel::ok)},
                                          false, GlanceLevel::notice));
    SuitePopover popover(*scene.participant);
    popover.adjustSize();
    popover.show();
    QApplication::processEvents();
    EXPECT_EQ(popover.width(), SuitePopover::fixedWidth);
    SuiteFloatingBar bar(*scene.participant);
    bar.resize(300, std::max(132, bar.heightForWidth(300)));
    bar.show();
    QApplication::processEvents();
    for (QWidget* root : std::initializer_list<QWidget*>{&popover, &bar}) {
        // The free margin at the right edge: 16 in the popover and 10 in the bar, so in the bar of
        // 300 nothing may reach beyond 290.
        const int inside = root->width() - (root == &popover ? 16 : 10);
        for (QWidget* w : root->findChildren<QWidget*>()) {
            // Widgets that would stay hidden and the inner parts of a picker are passed over, as
            // their geometry says nothing about the layout.
            if (!w->isVisibleTo(root) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
            const QRect at(w->mapTo(root, QPoint(0, 0)), w->size());
            auto* label = qobject_cast<QLabel*>(w);
            EXPECT_LE(at.right(), inside)
                << w->metaObject()->className() << " " << (label ? label->text().left(30).toStdString() : "");
        }
        for (auto* label : root->findChildren<KitStyle::ElidedLabel*>()) {
            const QString shown = label->shownText();
            // Nothing was cut, so there is no cut to check.
            if (shown == label->text()) continue;
            ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
            // The text is compared in logical order, so the ellipsis is the last character for
            // right-to-left text as well, and what precedes it must be the beginning of the full
            // text.
            EXPECT_TRUE(label->text().startsWith(shown.chopped(1)));
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, label->text());
            // The length without the ellipsis is the place of the cut: "WWW…" has 4 characters, so
            // the cut is at 3. In the combining-marks label, one letter with 15 marks, only 0 and
            // 16 are boundaries.
            graphemes.setPosition(int(shown.size()) - 1);
            EXPECT_TRUE(graphemes.isAtBoundary()) << "cut inside a character";
        }
    }
    QPushButton* open = popover.findChild<SuiteRowsView*>()->openButton(SuiteApp::kesmar);
    ASSERT_NE(open, nullptr);
    EXPECT_LE(open->mapTo(&popover, QPoint(open->width(), 0)).x(), popover.width() - 16);
    // text() still returns what the member wrote, however little of it is painted.
    EXPECT_TRUE(hasLabel(popover, QString::fromStdString(label))) << "the label keeps the whole text";
    EXPECT_TRUE(hasLabel(popover, QString::fromStdString("4\u00A0" + unit)));
    const std::string name = GetParam().name;
    // The images are for looking at; nothing compares them, and a failed save does not fail the
    // test.
    popover.grab().save(QString::fromStdString((screenshots() / ("suite-popover-long-" + name + ".png")).string()));
    bar.grab().save(QString::fromStdString((screenshots() / ("suite-floating-bar-long-" + name + ".png")).string()));
}

INSTANTIATE_TEST_SUITE_P(
    Extremes, LongPeerText,
    ::testing::Values(
        PeerText{"oneCharacter", "x", "x"}, PeerText{"widestWithSpaces", "WWWW WWWW WWWW W", "WWWWWW"},
        PeerText{"widestWithoutSpaces", "WWWWWWWWWWWWWWWW", "WWWWWW"},
        PeerText{"rightToLeft",
                 "\u0633\u0644\u0627\u0645\u05e9\u05dc\u05d5\u05dd\u0633\u0644\u0627\u0645\u05e9\u05dc\u05d5\u05dd",
                 "\u05de\u05f4\u05d1\u05b7\u05d8\u05be"},
        // One letter under a stack of marks above and below.
        PeerText{"combiningMarks",
                 "e\u0301\u0308\u0323\u0301\u0308\u0323\u0301\u0308\u0323\u0301\u0308\u0323\u0301\u0308\u0323",
                 "g\u0301\u0323\u0308\u0324\u030a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a compositor the suite's bar is opaque and cut to its outline; a
// compositor that starts or stops gives it a new native window of the other
// kind, which keeps its place and shows again.
TEST(FloatingPanelWindowWidget, FollowsTheCompositorWithANewNativeWindow) {
    app();
    FloatingPanelWindow window({300, 132}, nullptr);
    EXPECT_FALSE(window.translucent()) << "the offscreen platform has no compositor";
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    window.setFrame(Rect(100, 200, 300, 132));
    window.orderFront();
    ASSERT_TRUE(window.isVisible());
    // An empty mask means that nothing is cut, so the opaque window must have one. Its corner lies
    // outside the mask and its centre, (150, 66) of 300 by 132, inside.
    EXPECT_FALSE(window.mask().isEmpty());
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0))) << "the corners are cut";
    EXPECT_TRUE(window.mask().contains(QPoint(150, 66)));
    const WId first = window.winId();
    const QRect place = window.geometry();
    // The window starts opaque, so each of the three steps is a real change, and going back to
    // opaque is covered too.
    for (const bool translucent : {true, false, true}) {
        const WId before = window.winId();
        window.setTranslucent(translucent);
        EXPECT_EQ(window.translucent(), translucent);
        EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), translucent);
        // Qt turns this attribute on together with WA_TranslucentBackground but does not turn it
        // off with it. Left on, the opaque window would have no background painted.
        EXPECT_EQ(window.testAttribute(Qt::WA_NoSystemBackground), translucent)
            << "an opaque window paints its background";
        EXPECT_EQ(window.mask().isEmpty(), translucent);
        EXPECT_TRUE(window.isVisible());
        EXPECT_NE(window.winId(), before) << "a native window of the other kind";
        EXPECT_EQ(window.geometry(), place);
    }
    EXPECT_NE(window.winId(), first);
}

TEST(Screenshots, PopoverAndFloatingBar) {
    Scene scene;
    // The expanded picture below needs a settings change, which only a host can make.
    scene.rig.locks.latest().acquire();
    scene.rig.executor.runAll();
    SuitePopover popover(*scene.participant);
    popover.adjustSize();
    // grab() renders a widget that was never shown, so adjustSize() has to give it its size
    // beforehand.
    const QImage pop = popover.grab().toImage();
    ASSERT_TRUE(pop.save(QString::fromStdString((screenshots() / "suite-popover-offscreen.png").string())));
    SuiteFloatingBar bar(*scene.participant);
    bar.resize(300, std::max(132, bar.heightForWidth(300)));
    ASSERT_TRUE(bar.grab().toImage().save(
        QString::fromStdString((screenshots() / "suite-floating-bar-offscreen.png").string())));
    SuiteSettings s = scene.participant->settings();
    s.floatingExpanded = true;
    scene.participant->setSettings(s);
    // The bar has no panel around it here, so the test gives it the expanded size itself.
    bar.resize(340, 460);
    ASSERT_TRUE(bar.grab().toImage().save(
        QString::fromStdString((screenshots() / "suite-floating-bar-expanded-offscreen.png").string())));
}

}  // namespace
}  // namespace quorvel::ui
