/*
 * Saves a cleanup report to a path the user picks. exportReport builds the dialog's offer, takes
 * the chosen path, turns the report into text in memory and hands that text to
 * writeFileAtomically, which writes a temporary file and renames it over the target. Errors travel
 * upward as text: an empty string from the writer means success, and exportReport turns anything
 * else into a failed Result after logging it.
 */
#include "QuorvelBrenlix/Services/ReportExporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "Foundation/IsoDate.h"
#include "Foundation/Linux/FileDescriptor.h"
#include "Foundation/Log.h"

namespace brenlix::app {
namespace {

const quorvel::Logger& log() {
    static const quorvel::Logger logger("com.quorvel.brenlix", "export");
    return logger;
}

std::string randomSuffix() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    // Both bounds are inclusive. The array holds 62 characters and a terminating NUL, so sizeof is
    // 63 and the highest index picked is 61; the NUL is never chosen.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::string text;
    for (int i = 0; i < 10; ++i) text += alphabet[pick(device)];
    return text;
}

}  // namespace

std::string writeFileAtomically(const std::string& path, std::string_view bytes) {
    using namespace quorvel::linuxio;
    const auto slash = path.rfind('/');
    // Examples: "a.md" gives folder "." and name "a.md"; "/a.md" gives "/" and "a.md"; "/x/a.md"
    // gives "/x" and "a.md". A path ending in a slash leaves an empty name and is refused below.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return "not a file name: " + path;

    // The descriptor pins the folder: create, unlink and rename all go through it, so they act on
    // the same folder even if its path is renamed meanwhile.
    const int folderFd = openAt(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd < 0) return "cannot open the folder " + folder + ": " + errnoText(-folderFd);
    UniqueFd dir(folderFd);

    std::string temporary;
    UniqueFd file;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        // Kept short of the longest file name the folder takes.
        temporary = "." + name.substr(0, 200) + "." + randomSuffix() + ".tmp";
        // O_EXCL makes an existing name an error instead of opening that file. Only that error
        // leads to another random suffix; a different one would recur, so it ends the attempt at
        // once.
        const int fd = openAt(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (fd >= 0)
            file.reset(fd);
        else if (fd != -EEXIST)
            return "cannot create a file in " + folder + ": " + errnoText(-fd);
    }
    if (!file) return "cannot create a file in " + folder;

    // Used from here on, once the temporary file exists. The error code comes in by value, so the
    // close and the unlink cannot change what is reported.
    auto fail = [&](const std::string& what, int error) {
        file.reset();
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return what + ": " + errnoText(error);
    };
    if (const int written = writeAll(file.get(), bytes); written < 0) return fail("cannot write " + path, -written);
    if (::fsync(file.get()) != 0) return fail("cannot write " + path, errno);
    // Closed before the rename, so an error that shows only at closing still leaves the old target
    // in place.
    if (const int error = file.closeNow(); error != 0) return fail("cannot write " + path, -error);
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0)
        return fail("cannot replace " + path, errno);
    ::fsync(dir.get());  // the rename itself; the file is complete either way
    return {};
}

namespace ReportExporter {

std::string suggestedName(const CleanupReport& report, Format format) {
    const std::string date = quorvel::formatIso8601(report.finishedAt).substr(0, 10);
    return "brenlix-cleanup-" + date + (format == Format::markdown ? ".md" : ".json");
}

SaveRequest saveRequest(const CleanupReport& report, Format format) {
    if (format == Format::markdown) return {suggestedName(report, format), "Markdown", "text/markdown", "*.md"};
    return {suggestedName(report, format), "JSON", "application/json", "*.json"};
}

Result exportReport(const CleanupReport& report, Format format, SaveDialog& dialog) {
    const std::optional<std::string> chosen = dialog.choosePath(saveRequest(report, format));
    // An empty path counts as a cancel, so it never reaches the writer.
    if (!chosen || chosen->empty()) return {Result::Outcome::cancelled, {}, {}};

    std::string contents;
    try {
        // The whole text is built before any file is touched, so an exception here leaves the disk
        // unchanged.
        contents = format == Format::json ? report.json() : report.markdown();
    } catch (const std::exception& error) {
        log().error(std::string("Could not export the cleanup report: ") + error.what());
        return {Result::Outcome::failed, *chosen, error.what()};
    }
    if (std::string error = writeFileAtomically(*chosen, contents); !error.empty()) {
        log().error("Could not export the cleanup report: " + error);
        return {Result::Outcome::failed, *chosen, error};
    }
    return {Result::Outcome::written, *chosen, {}};
}

}  // namespace ReportExporter
}  // namespace brenlix::app
