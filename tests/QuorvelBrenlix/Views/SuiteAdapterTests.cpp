// The windows over a real suite participant (real suite folders, virtual
// time): the popover's floating switch follows the suite's activity, and
// the settings form embeds the kit's own-icon switch.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "QuorvelBrenlix/Views/DesktopAdapters.h"
#include "QuorvelBrenlix/Views/MonitorPopover.h"
#include "QuorvelBrenlix/Views/SettingsWindow.h"
#include "QuorvelBrenlix/Views/Widgets/ActionButton.h"
#include "QuorvelUI/KitFakes.h"
#include "Support/ScopedEnvironment.h"
#include "ViewTestSupport.h"

namespace brenlix::app {
namespace {

// Answers with a default state and drops whatever is set or subscribed, so the suite parts of the
// form can come only from the adapter and the kit section passed beside it.
class PlainSettings final : public SettingsViewModel {
public:
    SettingsViewState settingsState() const override { return {}; }
    quorvel::Subscription subscribeSettings(std::function<void()>) override { return {}; }
    void setMenuBarDisplay(MenuBarDisplay) override {}
    void setFloatingVisible(bool) override {}
    void setFloatingTheme(FloatingTheme) override {}
    void setFloatingLook(FloatingLook) override {}
    void setDockBadges(DockBadgeMode) override {}
    void setDockBadgeSettings(DockBadgeSettings) override {}
    void setAlertSettings(AlertSettings) override {}
};

TEST(SuiteParticipantAdapterTest, ActivityReachesThePopoverAndTheFormHoldsTheKitSwitch) {
    testing::qtApp();
    quorvel::ui::testing::Rig rig;
    auto participant = rig.make();
    SuiteParticipantAdapter suite(*participant);
    EXPECT_FALSE(suite.suiteState().isActive);
    testing::FakeMonitor monitor;
    testing::FakeActions actions;
    MonitorPopover popover(monitor, suite, actions);
    popover.show();
    EXPECT_TRUE(popover.pipButton()->isEnabled());

    // The record belongs to another suite app, so the activity seen below comes from a neighbour
    // and not from this participant.
    rig.writeRecord(rig.other(quorvel::suite::SuiteApp::tamsel));
    // Taking the result here settles the participant's answer before the adapter and the popover
    // are read; the checks after it mean nothing if it is false.
    ASSERT_TRUE(participant->isActive().get());
    EXPECT_TRUE(suite.suiteState().isActive);
    EXPECT_FALSE(popover.pipButton()->isEnabled());
    EXPECT_EQ(popover.pipButton()->toolTip(), "Replaced by the suite's floating bar");

    quorvel::testing::TemporaryFolder config("suite-form");
    // Set before the form is built, so a lookup of the config folder through this variable lands
    // in the temporary one. The folder is declared first and therefore outlives the variable that
    // names it.
    quorvel::testing::ScopedEnvironment xdg("XDG_CONFIG_HOME", config.path().c_str());
    PlainSettings settings;
    SettingsWindow form(SettingsWindow::Services{settings, suite, actions, LoginItem::forThisProgram(),
                                                 [] { return true; }, kitSuiteSection(*participant)});
    // The form has not been shown yet, so plain isVisible() would be false here; isVisibleTo asks
    // whether the note would appear along with the form.
    EXPECT_TRUE(form.floatingNote()->isVisibleTo(&form));
    bool kitSwitch = false;
    for (auto* box : form.findChildren<QCheckBox*>())
        if (box->parentWidget() && box->parentWidget()->inherits("quorvel::ui::SuiteSettingsSection")) kitSwitch = true;
    EXPECT_TRUE(kitSwitch);
    form.show();
    testing::screenshot(form, "settings-suite-active");
    participant->shutdown();
}

}  // namespace
}  // namespace brenlix::app
