/*
 * Describes the desktop actions as introspection XML, checks who may call them, and runs them. The
 * XML is generated from the action catalog, so names and annotations come from one table. The two
 * memory queries turn a sample into a value plus a spoken-style dialog through IntentAnswers,
 * while opening the cleanup window is left to the router.
 */
#include "QuorvelBrenlix/Services/DesktopActions.h"

#include "BrenlixCore/Util/IntentAnswers.h"
#include "QuorvelBrenlix/Services/NotificationRequest.h"

namespace brenlix::app {
namespace {

// An attribute value: the markup escape, and the quotes as well.
std::string escapeXml(std::string_view text) {
    std::string out;
    // The markup escape has to come first: run after the quotes, it would see the ampersand of an
    // already written &quot; and could escape it again.
    for (char c : escapeBodyMarkup(text)) {
        if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&apos;";
        else
            out += c;
    }
    return out;
}

void annotate(std::string& xml, std::string_view name, std::string_view value) {
    // Empty texts leave no annotation at all, so OpenCleanup, which has no phrase, short title or
    // image, carries just Title and OpensApp.
    if (value.empty()) return;
    xml += "      <annotation name=\"com.quorvel.brenlix.";
    xml += name;
    xml += "\" value=\"" + escapeXml(value) + "\"/>\n";
}

}  // namespace

std::string ActionCatalog::introspectionXml() {
    std::string xml = "  <interface name=\"" + std::string(interfaceName) + "\">\n";
    for (const ActionInfo& action : all) {
        xml += "    <method name=\"" + std::string(action.method) + "\">\n";
        annotate(xml, "Title", action.title);
        annotate(xml, "OpensApp", action.opensApp ? "true" : "false");
        annotate(xml, "Phrase", action.phrase);
        annotate(xml, "ShortTitle", action.shortTitle);
        annotate(xml, "SystemImage", action.systemImage);
        // The out arguments mirror the callbacks below, a value followed by the dialog: "i" is a
        // 32-bit integer, "as" an array of strings. OpenCleanup matches neither branch and returns
        // nothing. Changing a callback's results means changing its signature here too.
        if (action.method == memoryInUse.method) {
            xml += "      <arg name=\"percent\" type=\"i\" direction=\"out\"/>\n";
            xml += "      <arg name=\"dialog\" type=\"s\" direction=\"out\"/>\n";
        } else if (action.method == topMemoryApps.method) {
            xml += "      <arg name=\"names\" type=\"as\" direction=\"out\"/>\n";
            xml += "      <arg name=\"dialog\" type=\"s\" direction=\"out\"/>\n";
        }
        xml += "    </method>\n";
    }
    xml += "  </interface>\n";
    return xml;
}

bool ActionAccess::allows(std::optional<uid_t> caller, uid_t ours) {
    // An unknown caller is denied, and root is too unless this program itself runs as root.
    return caller && *caller == ours;
}

void DesktopActions::memoryInUse(std::function<void(int, std::string)> done) {
    sampler_.glance(main_, [done = std::move(done)](SystemGlance glance) {
        // The percentage is computed once and used for both results, so the number and the dialog
        // cannot disagree.
        const int percent = IntentAnswers::memoryPercent(glance.memoryFraction());
        done(percent, IntentAnswers::memoryDialog(percent));
    });
}

void DesktopActions::topMemoryApps(std::function<void(std::vector<std::string>, std::string)> done) {
    router_.topAppsSnapshot(sampler_, main_, [done = std::move(done)](MonitorSnapshot snapshot) {
        // Names and dialog are built from the same list, which keeps their apps and order in step.
        const std::vector<AppGroup> apps = snapshot.topApps(AppMetric::memory, 3);
        done(IntentAnswers::topAppNames(apps), IntentAnswers::topAppsDialog(apps));
    });
}

void DesktopActions::openCleanup() {
    router_.requestCleanupWindow();
}

}  // namespace brenlix::app
