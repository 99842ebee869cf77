#pragma once

// The shell's names for the adapters it hands the windows and the intent
// router. The adapters themselves live beside the views and the models, so
// the shell and the tests use one implementation of each.

#include "QuorvelBrenlix/Models/IntentBridges.h"
#include "QuorvelBrenlix/Views/DesktopAdapters.h"
#include "QuorvelBrenlix/Views/ModelAdapters.h"

namespace brenlix::app {

using MonitorModelAdapter = MonitorStoreAdapter;
using CleanupModelAdapter = CleanupStoreAdapter;
using SuiteModelAdapter = SuiteParticipantAdapter;
using IntentMonitorAdapter = MonitorIntentBridge;
using IntentCleanupAdapter = CleanupIntentBridge;

}  // namespace brenlix::app
