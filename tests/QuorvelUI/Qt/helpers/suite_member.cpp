// Runs the suite kit as one member of the catalog, headless: its shared item
// is a stand-in that is always visible. Used by the end-to-end tests.
//
//   suite_member <app id> <suite folder> <value>
//
// Publishes one metric "v" with <value> every 2 s and prints, whenever they
// change, "host 0|1" and "rows <app>=<value>|stopped ..." (the other members).

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/Qt/QtMainExecutor.h"
#include "QuorvelUI/Qt/QtScheduler.h"
#include "QuorvelUI/SuiteParticipant.h"

using namespace quorvel;
using namespace quorvel::ui;

namespace {

// Reports itself visible until withdraw() is called, and nothing turns it visible again. update()
// drops its values, since nothing is drawn.
class HeadlessItem final : public SuiteStatusItem {
public:
    bool isVisible() const override { return !withdrawn_; }
    void update(const MenuBarValues&, suite::GlanceLevel) override {}
    void withdraw() override { withdrawn_ = true; }

private:
    bool withdrawn_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: suite_member <app> <folder> <value>\n";
        return 2;
    }
    // An app id that is not in the catalog ends the program with 2, the same status as a wrong
    // argument count, before any Qt object exists.
    const auto app = suite::fromRawValue<suite::SuiteApp>(argv[1]);
    if (!app) return 2;
    const double value = std::stod(argv[3]);
    QCoreApplication qt(argc, argv);

    // The desktop is built from these objects, two of them as bare pointers, so they are declared
    // before the participant: locals are destroyed in reverse order, and the participant goes
    // before what it works through.
    QtMainExecutor executor;
    QtScheduler scheduler;
    QtFolderWatcher watcher;
    LinuxSystemEvents events;
    MemoryKeyValueStore defaults;
    SuiteDesktop desktop{systemClock(), scheduler, executor, defaults,
                         SuiteStatusItemFactory{[] { return std::optional<double>(); },
                                                [](SuiteHost&) -> std::unique_ptr<SuiteStatusItem> {
                                                    return std::make_unique<HeadlessItem>();
                                                }}};
    desktop.watcher = &watcher;
    desktop.systemEvents = &events;
    SuiteParticipant participant(*app, {suite::SuiteFolder(argv[2])}, desktop, {});

    std::string lastHost, lastRows;
    // Builds both lines anew on each call and prints just those that differ from the last call. A
    // peer without a record reads "stopped", one whose record has no metrics reads "-", and
    // otherwise its first metric alone is shown. std::endl flushes, so a reader on a pipe gets the
    // line at once.
    auto report = [&] {
        std::string host = participant.isHost().get() ? "host 1" : "host 0";
        std::string rows = "rows";
        for (const suite::SuiteRow& row : participant.rows().get()) {
            if (row.app() == *app) continue;
            rows += " " + std::string(suite::rawValue(row.app())) + "=";
            const suite::GlanceRecord* record = row.record();
            if (record && !record->metrics.empty())
                rows += SuiteFormat::text(record->metrics[0], NumberLocale::c());
            else
                rows += record ? "-" : "stopped";
        }
        if (host != lastHost) std::cout << host << std::endl;
        if (rows != lastRows) std::cout << rows << std::endl;
        lastHost = host;
        lastRows = rows;
    };
    auto subscription = participant.changed().subscribe(report);
    auto publish = [&] {
        participant.publish(suite::GlanceLevel::ok,
                            {suite::GlanceMetric("v", "Value", value, "", suite::GlanceLevel::ok)}, 10);
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, publish);
    timer.start(2000);
    // The timer first fires after 2 s, so the first record is published by hand.
    publish();
    std::cout << "ready" << std::endl;
    // lastHost and lastRows start empty and neither built line ever is, so the first call of
    // report prints both.
    report();
    return qt.exec();
}
