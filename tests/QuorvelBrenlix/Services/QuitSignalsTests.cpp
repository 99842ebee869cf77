/*
 * Checks that the installed handlers turn SIGTERM, SIGINT and SIGHUP into values a poll loop can
 * read, and that uninstalling restores the default action.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include "QuorvelBrenlix/Services/Linux/QuitSignals.h"

namespace brenlix::app {
namespace {

TEST(QuitSignals, TermIntAndHupBecomeRequestsInsteadOfEndingTheProcess) {
    QuitSignals* signals = QuitSignals::install();
    ASSERT_NE(signals, nullptr);
    EXPECT_EQ(QuitSignals::install(), signals);
    EXPECT_EQ(signals->take(), std::nullopt);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::raise(number), 0);
        // The zero timeout means the descriptor must be readable as soon as raise() returns;
        // take() then empties it.
        struct pollfd ready {signals->fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 0), 1);
        EXPECT_EQ(signals->take(), number);
        EXPECT_EQ(signals->take(), std::nullopt);
    }
    QuitSignals::uninstall();
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace brenlix::app
