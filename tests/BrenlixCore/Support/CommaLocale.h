#pragma once

// A comma-decimal locale for checking that number texts ignore the locale.
// Uses an installed one when there is one; otherwise compiles de_DE from the
// system's locale sources into a temporary folder (once per process), so the
// check also runs on machines that ship only the C locale.

#include <locale.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Support/ChildProcess.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::testing {

inline locale_t buildCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
        if (locale_t installed = newlocale(LC_ALL_MASK, name, nullptr)) return installed;
    }
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) return nullptr;
    constexpr const char* localedef = "/usr/bin/localedef";
    if (::access(localedef, X_OK) != 0) return nullptr;
    const quorvel::testing::TemporaryFolder folder("brenlix-locale");
    const std::string target = folder / "de_DE.UTF-8";
    locale_t built = nullptr;
    int status = -1;
    {
        quorvel::testing::ChildProcess::Options options;
        options.errorFile = "/dev/null";
        quorvel::testing::ChildProcess child(localedef, {"-i", "de_DE", "-f", "UTF-8", "--no-archive", target},
                                             options);
        child.closeInput();
        child.readAll();
        status = child.wait();
    }
    if (status == 0) {
        const quorvel::testing::ScopedEnvironment path("LOCPATH", folder.path().c_str());
        built = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    }
    // The folder goes with this scope; the loaded locale is kept in memory.
    return built;
}

// Null when no comma-decimal locale can be had.
inline locale_t commaLocale() {
    static const locale_t locale = buildCommaLocale();
    return locale;
}

// Switches the calling thread to the comma locale for its lifetime.
class ScopedCommaLocale {
public:
    ScopedCommaLocale() : previous_(commaLocale() ? uselocale(commaLocale()) : nullptr) {}
    ~ScopedCommaLocale() {
        if (previous_) uselocale(previous_);
    }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;
    bool active() const { return previous_ != nullptr; }

private:
    locale_t previous_;
};

}  // namespace brenlix::testing
