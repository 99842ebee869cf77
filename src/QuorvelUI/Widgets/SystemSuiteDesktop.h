#pragma once

#include <memory>

#include "QuorvelUI/Qt/LinuxDesktop.h"
#include "QuorvelUI/Qt/QtMainExecutor.h"
#include "QuorvelUI/Qt/QtScheduler.h"
#include "QuorvelUI/SuiteParticipant.h"
#include "QuorvelUI/Widgets/FloatingPanelWindow.h"

namespace quorvel::ui {

// Every Linux desktop piece of the suite kit, made once on the GUI thread
// after the application object, for a SuiteParticipant. Outlives it.
class SystemSuiteDesktop {
public:
    explicit SystemSuiteDesktop(KeyValueStore& defaults);
    SuiteDesktop desktop();
    HotKeyRegistry& hotKeys() { return *registry_; }
    Executor& mainThread() { return executor_; }

private:
    KeyValueStore& defaults_;
    QtMainExecutor executor_;
    QtScheduler scheduler_;
    QtFolderWatcher watcher_;
    SessionBusOpenRequests open_;
    LinuxSystemEvents events_;
    WidgetPanelBackend panels_;
    XcbHotKeyBackend keys_;
    std::unique_ptr<HotKeyRegistry> registry_;
    DesktopEntryDirectory apps_;
};

}  // namespace quorvel::ui
