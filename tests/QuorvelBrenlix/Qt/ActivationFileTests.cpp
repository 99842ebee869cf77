/*
 * Installs the built program into a temporary prefix with cmake and checks the D-Bus service file
 * that comes with it. The file's text is compared first; then a private bus is pointed at its
 * folder and asked which names it could start.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>

#include "QuorvelBrenlix/Qt/PrivateBus.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

using quorvel::testing::ChildProcess;
using testing::PrivateBus;
using testing::pumpUntil;

TEST(ActivationFileTest, InstallingPutsAServiceFileThatStartsTheInstalledProgram) {
    quorvel::testing::TemporaryFolder prefix("quorvel-install");
    ChildProcess install("/usr/bin/env",
                         {"cmake", "--install", QUORVEL_BINARY_DIR, "--prefix", prefix.path().string()});
    install.closeInput();
    // Reads the output before waiting, so the install cannot stall on a full pipe.
    while (!install.readLine().empty()) {}
    ASSERT_EQ(install.wait(), 0);

    const auto services = prefix.path() / "share" / "dbus-1" / "services";
    // Exec must hold the full path under the prefix given at install time, not one fixed when the
    // program was built.
    EXPECT_EQ(quorvel::testing::readFile(services / "com.quorvel.brenlix.service"),
              "[D-BUS Service]\nName=com.quorvel.brenlix\nExec=" + (prefix / "bin/quorvel-brenlix") + "\n");

    // A bus reading that folder offers the name for activation.
    PrivateBus bus({}, services.string());
    QDBusConnection client = bus.connect();
    QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "ListActivatableNames");
    // The bus daemon answers this itself, so the installed program is not started.
    QDBusPendingCall pending = client.asyncCall(ask);
    ASSERT_TRUE(pumpUntil([&] { return pending.isFinished(); }));
    EXPECT_TRUE(pending.reply().arguments().value(0).toStringList().contains("com.quorvel.brenlix"));
}

}  // namespace
}  // namespace brenlix::app
