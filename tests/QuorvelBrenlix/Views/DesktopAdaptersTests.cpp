// The windows' desktop actions over the app quitter: a row never offers to
// quit this program or an app that is not running; nothing is ever sent.

#include "QuorvelBrenlix/Views/DesktopAdapters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ContentFixtures.h"
#include "QuorvelBrenlix/Support/QuitFixtures.h"

namespace brenlix::app {
namespace {

using brenlix::app::testing::ListedApps;
using namespace testing;

TEST(DesktopAppActions, ForwardsAndNeverOffersToQuitItself) {
    ListedApps apps;
    AppQuitter quitter(apps, nullptr);
    std::vector<std::string> opened;
    int quits = 0;
    DesktopAppActions actions(
        quitter, [&](const std::string& id) { opened.push_back(id); }, [&] { ++quits; });
    actions.openWindow("cleanup");
    actions.quitProgram();
    EXPECT_EQ(opened, (std::vector<std::string>{"cleanup"}));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(actions.hotKeyDisplayName(), "Ctrl+Alt+M");

    const std::string entry = "/usr/share/applications/brenlix.desktop";
    AppGroup self = app("Quorvel Brenlix", 1, std::nullopt, 1, entry);
    self.pids = {::getpid()};
    EXPECT_FALSE(actions.runningApplication(self));  // not running at all
    apps.apps = {{::getpid(), entry}};
    EXPECT_FALSE(actions.runningApplication(self));  // this program
    actions.quitApplication(self);                   // refused before anything is sent
    apps.apps = {{1, entry}};
    EXPECT_FALSE(actions.runningApplication(self));           // never pid 1
    EXPECT_FALSE(actions.runningApplication(app("cli", 1)));  // no entry
}

}  // namespace
}  // namespace brenlix::app
