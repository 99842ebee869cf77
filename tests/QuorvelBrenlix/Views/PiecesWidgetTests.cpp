// The shared pieces: glyphs, app icons from desktop entries, cards, hero
// figures and the segmented control.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "ContentFixtures.h"
#include "QuorvelBrenlix/Views/AppBarRow.h"
#include "QuorvelBrenlix/Views/CleanupWindow.h"
#include "QuorvelBrenlix/Views/DashboardWindow.h"
#include "QuorvelBrenlix/Views/MonitorPopover.h"
#include "QuorvelBrenlix/Views/Symbols.h"
#include "QuorvelBrenlix/Views/Widgets/Card.h"
#include "QuorvelBrenlix/Views/Widgets/HeroMetric.h"
#include "QuorvelBrenlix/Views/Widgets/SegmentedControl.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"
#include "ViewTestSupport.h"

namespace brenlix::app {
namespace {

using namespace testing;

// Renders small pieces and whole windows, then checks pixels, labels and signals rather than
// internal state. qtApp() comes first in each test because Qt needs an application object before
// pixmaps and widgets. The icon tests follow one path: the cache looks up an app's desktop entry,
// and a row draws a glyph when the cache returns a null icon. The last test fills fake models
// first and then walks the labels of three windows.
TEST(Symbols, EveryNameTheViewsUseDrawsInItsTint) {
    qtApp();
    const QColor tint(200, 30, 40);
    for (const char* name :
         {"terminal", "exclamationmark.triangle.fill", "chart.xyaxis.line", "sparkles", "pip", "pip.fill", "gearshape",
          "power", "lock.shield", "chevron.left", "slider.horizontal.3", "xmark"}) {
        EXPECT_TRUE(symbols::isKnown(name)) << name;
        const QImage image = symbols::pixmap(name, 24, tint).toImage();
        int inked = 0;
        bool otherColour = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Edge pixels are partly transparent and lose colour precision, so only nearly
                // opaque ones are compared. Red and green may still differ from the tint by 2.
                if (c.alpha() < 250) continue;
                ++inked;
                if (std::abs(c.red() - tint.red()) > 2 || std::abs(c.green() - tint.green()) > 2) otherColour = true;
            }
        // Without this minimum an empty pixmap would pass, since the colour check would have
        // looked at no pixel.
        EXPECT_GT(inked, 10) << name;
        EXPECT_FALSE(otherColour) << name;
    }
    EXPECT_FALSE(symbols::isKnown("trash.circle"));
}

TEST(AppIcons, FromTheDesktopEntryOnceElseTheFallbackGlyph) {
    qtApp();
    quorvel::testing::TemporaryFolder folder("app-icons");
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const std::string png = folder / "app.png";
    ASSERT_TRUE(red.save(QString::fromStdString(png)));
    const std::string entry = folder / "app.desktop";
    // The second group repeats the Icon key with another value. A reader that ignored group
    // headers could take "none" and lose the red image.
    quorvel::testing::writeFile(entry, "[Desktop Entry]\nName=App\nIcon=" + png + "\n[Desktop Action x]\nIcon=none\n");
    AppGroup withEntry = app("App", 1, std::nullopt, 1, entry);
    const QIcon icon = AppIconCache::icon(withEntry);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    // Cached by path: the file going away changes nothing this run.
    std::filesystem::remove(png);
    EXPECT_FALSE(AppIconCache::icon(withEntry).isNull());
    // An app without a desktop entry gets a null icon from the cache. Choosing the glyph is left
    // to the row, as the second half shows.
    EXPECT_TRUE(AppIconCache::icon(app("cli", 1)).isNull());

    FakeActions actions;
    AppBarRow row(actions, true);
    row.setApp(app("cli", 1), AppMetric::memory, 1);
    auto* iconLabel = row.findChild<QLabel*>();
    ASSERT_NE(iconLabel, nullptr);
    EXPECT_FALSE(iconLabel->pixmap().isNull());  // the terminal glyph
}

// A sample that changes an app's figures leaves its icon alone: a new
// pixmap or style sheet per sample restyles and redraws every row. A new
// palette (light or dark) draws the glyph again.
TEST(AppIcons, ARowSetsItsIconOnlyWhenTheIconChanges) {
    qtApp();
    FakeActions actions;
    AppBarRow row(actions, false);
    row.setApp(app("cli", 1 * GiB), AppMetric::memory, double(GiB));
    auto* iconLabel = row.findChild<QLabel*>();
    ASSERT_NE(iconLabel, nullptr);
    // A pixmap's cache key differs for newly drawn content, so an unchanged key shows that the
    // label kept the same pixmap.
    const qint64 first = iconLabel->pixmap().cacheKey();
    const QString style = iconLabel->styleSheet();
    // The last pass has i = 4, so the row ends at 4 GiB, which is printed as "4.00 GB".
    for (int i = 2; i < 5; ++i) row.setApp(app("cli", i * GiB, double(i)), AppMetric::memory, double(4 * GiB));
    EXPECT_EQ(iconLabel->pixmap().cacheKey(), first);
    EXPECT_EQ(iconLabel->styleSheet(), style);
    EXPECT_EQ(row.content().value, "4.00 GB");  // the figures still follow
    QPalette dark = row.palette();
    dark.setColor(QPalette::WindowText, Qt::white);
    row.setPalette(dark);
    // The memory figure is the same as after the loop, so the new key comes from the palette. The
    // glyph has to be redrawn by this call at the latest.
    row.setApp(app("cli", 4 * GiB), AppMetric::memory, double(4 * GiB));
    EXPECT_NE(iconLabel->pixmap().cacheKey(), first);
}

TEST(Pieces, CardHeaderOnlyWithATitleOrTrailingView) {
    qtApp();
    Card bare;
    EXPECT_EQ(bare.titleLabel(), nullptr);
    Card trailingOnly({}, new QLabel(QStringLiteral("x")));
    // A trailing view alone still creates the header with an empty title label. Only the bare card
    // returns null, so callers must check titleLabel() before using it.
    ASSERT_NE(trailingOnly.titleLabel(), nullptr);
    EXPECT_TRUE(trailingOnly.titleLabel()->text().isEmpty());
    Card titled(QStringLiteral("Health"));
    EXPECT_EQ(titled.titleLabel()->text(), "Health");
}

TEST(Pieces, HeroWithoutDetailIsAsTallAsOneWithAndLongValuesShrink) {
    qtApp();
    HeroMetric with, without;
    with.setContent({"Free disk", "120.0", "GB", std::string("of 500.0 GB"), palette::secondary});
    without.setContent({"Free disk", "120.0", "GB", std::nullopt, palette::secondary});
    EXPECT_EQ(with.sizeHint().height(), without.sizeHint().height());
    // A missing detail is replaced by one space, which keeps a line of text in the layout and so
    // keeps both heights equal.
    EXPECT_EQ(without.detail(), " ");
    HeroMetric narrow;
    narrow.resize(120, 100);
    narrow.setContent({"Memory used", "123456789.00", "GB", std::nullopt, palette::accent});
    narrow.show();
    settle();
    EXPECT_EQ(narrow.value(), "123456789.00");  // the full text is kept; the label elides
}

TEST(Pieces, SegmentedControlChoosesAndReports) {
    qtApp();
    SegmentedControl control;
    control.setSegments({"Memory", "CPU", "Disk"});
    int chosen = 0;
    QObject::connect(&control, &SegmentedControl::chosen, [&chosen](int) { ++chosen; });
    control.choose(2);
    control.choose(2);           // no change, no signal
    control.setCurrentIndex(0);  // programmatic, no signal
    // Of the three calls above, only the first choose(2) counts.
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(control.currentIndex(), 0);
    control.setEnabled(false);
    // A disabled control ignores choose() even when it is called from code, so the index stays at
    // 0.
    control.choose(1);
    EXPECT_EQ(control.currentIndex(), 0);
}

TEST(Pieces, EveryTextIsDejaVuAtAPixelSize) {
    qtApp();
    FakeMonitor monitor;
    FakeSuite suite;
    FakeActions actions;
    FakeCleanup cleanup;
    // Set before the windows are built: labels without text are skipped below and would go
    // unchecked.
    monitor.state.snapshot = snapshot();
    monitor.state.history = history(20);
    MonitorPopover popover(monitor, suite, actions);
    DashboardWindow dashboard(monitor, suite, actions);
    CleanupWindow window(cleanup, "/home/al", {}, {});
    for (QWidget* root :
         {static_cast<QWidget*>(&popover), static_cast<QWidget*>(&dashboard), static_cast<QWidget*>(&window)})
        for (auto* label : root->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            // pixelSize() is -1 for a font sized in points, so a positive value proves that pixels
            // were set.
            EXPECT_GT(label->font().pixelSize(), 0) << label->text().toStdString();
            EXPECT_TRUE(label->font().family().startsWith("DejaVu Sans")) << label->text().toStdString();
            // QLabel's default format guesses whether text is rich. Plain text shows an app name
            // literally even if it looks like markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
}

}  // namespace
}  // namespace brenlix::app
