#pragma once

// What the tests that quit apps share: a running-apps list the test
// fills in, and the check that a fixture app took no signal.

#include <string>
#include <vector>

#include "QuorvelBrenlix/Services/RunningApps.h"
#include "Support/ChildProcess.h"

namespace brenlix::app::testing {

class ListedApps final : public RunningApps {
public:
    std::vector<RunningApp> apps;
    std::vector<RunningApp> list() const override { return apps; }
};

// True when the fixture app still runs and took no signal: it answers a
// ping (a pending SIGTERM would be handled before the read returns).
inline bool answersUntouched(quorvel::testing::ChildProcess& child) {
    child.send("ping");
    return child.readLine() == "pong";
}

}  // namespace brenlix::app::testing
