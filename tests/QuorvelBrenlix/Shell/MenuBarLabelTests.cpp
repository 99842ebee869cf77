#include "QuorvelBrenlix/Views/Content/MenuBarLabel.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "QtTestApplication.h"
#include "QuorvelBrenlix/Shell/Linux/MenuBarPainter.h"

namespace brenlix::app {
namespace {

using C = MenuBarLabelContent;
// The 64-bit type matters: 8 * GiB is already 2^33 and would not fit in 32 bits.
constexpr std::uint64_t GiB = 1ULL << 30;

// Takes the numbers as given, so a case can pass more used than total, or a total of zero.
SystemGlance glance(std::uint64_t used, std::uint64_t total, MemoryPressure pressure = MemoryPressure::normal) {
    SystemGlance g;
    g.memoryUsed = used;
    g.memoryTotal = total;
    g.pressure = pressure;
    return g;
}

struct LabelCase {
    const char* name;
    std::optional<SystemGlance> glance;
    MenuBarDisplay display;
    bool badge;
    C::Tint tint;
    C::Symbol symbol;
    bool showsBar;
    double barFill;  // checked only with the bar
    std::optional<std::string> text;
    std::string accessibility;
};

class MenuBarLabelTable : public ::testing::TestWithParam<LabelCase> {};

TEST_P(MenuBarLabelTable, ContentFollowsGlanceDisplayAndBadge) {
    const LabelCase& c = GetParam();
    const C content = MenuBarLabel::content(c.glance, c.display, c.badge);
    EXPECT_EQ(content.tint, c.tint);
    EXPECT_EQ(content.symbol, c.symbol);
    EXPECT_EQ(content.isTemplate, c.tint == C::Tint::none);
    EXPECT_EQ(content.showsBar, c.showsBar);
    if (c.showsBar) {
        EXPECT_DOUBLE_EQ(content.barFill, c.barFill);
    }
    EXPECT_EQ(content.percentText, c.text);
    EXPECT_EQ(MenuBarLabel::accessibilityText(c.glance), c.accessibility);
}

void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuBarLabelTable,
    ::testing::Values(
        LabelCase{"half", glance(8 * GiB, 16 * GiB), MenuBarDisplay::barAndPercent, false, C::Tint::none,
                  C::Symbol::gauge, true, 6.5, "50%", "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"warning", glance(8 * GiB, 16 * GiB, MemoryPressure::warning), MenuBarDisplay::barAndPercent, false,
                  C::Tint::orange, C::Symbol::gauge, true, 6.5, "50%", "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"critical", glance(8 * GiB, 16 * GiB, MemoryPressure::critical), MenuBarDisplay::barAndPercent, true,
                  C::Tint::red, C::Symbol::warning, true, 6.5, "50%", "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"badge", glance(8 * GiB, 16 * GiB), MenuBarDisplay::barAndPercent, true, C::Tint::orange,
                  C::Symbol::warning, true, 6.5, "50%", "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"overfull", glance(20 * GiB, 16 * GiB), MenuBarDisplay::barAndPercent, false, C::Tint::none,
                  C::Symbol::gauge, true, 13, "100%", "Quorvel Brenlix, memory 100 percent used"},
        LabelCase{"zeroTotal", glance(5, 0), MenuBarDisplay::barAndPercent, false, C::Tint::none, C::Symbol::gauge,
                  true, 1.5, "0%", "Quorvel Brenlix, memory 0 percent used"},
        LabelCase{"tiny", glance(5, 100), MenuBarDisplay::barAndPercent, false, C::Tint::none, C::Symbol::gauge, true,
                  1.5, "5%", "Quorvel Brenlix, memory 5 percent used"},
        LabelCase{"halfUp", glance(995, 1000), MenuBarDisplay::barAndPercent, false, C::Tint::none, C::Symbol::gauge,
                  true, 13 * 0.995, "100%", "Quorvel Brenlix, memory 100 percent used"},
        LabelCase{"roundDown", glance(424, 1000), MenuBarDisplay::bar, false, C::Tint::none, C::Symbol::gauge, true,
                  13 * 0.424, std::nullopt, "Quorvel Brenlix, memory 42 percent used"},
        LabelCase{"iconOnly", glance(8 * GiB, 16 * GiB), MenuBarDisplay::iconOnly, false, C::Tint::none,
                  C::Symbol::gauge, false, 0, std::nullopt, "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"noGlance", std::nullopt, MenuBarDisplay::barAndPercent, false, C::Tint::none, C::Symbol::gauge,
                  false, 0, std::nullopt, "Quorvel Brenlix"},
        LabelCase{"noGlanceBadge", std::nullopt, MenuBarDisplay::bar, true, C::Tint::orange, C::Symbol::warning, false,
                  0, std::nullopt, "Quorvel Brenlix"}),
    [](const auto& info) { return std::string(info.param.name); });

QColor ink(const QImage& image, int x, int y) {
    return QColor::fromRgba(image.pixel(x, y));
}

// How many pixels of two images of one size differ to the eye.
int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(ink(a, x, y).alpha() - ink(b, x, y).alpha()) > 64) ++n;
    return n;
}

// The covered pixels' bounding box.
QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image, x, y).alpha() > 128) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

const QColor foreground(28, 28, 36);

// Each choice is its own icon in the tray: the images the tray is given
// differ in a good share of their pixels at every size.
TEST(TrayIcon, EveryDisplayChoiceDrawsADifferentIcon) {
    testing::qtTestApplication();
    const SystemGlance half = glance(8 * GiB, 16 * GiB);
    const std::filesystem::path shots = std::filesystem::path(QUORVEL_BINARY_DIR) / "screenshots" / "tray";
    std::filesystem::create_directories(shots);
    for (int side : trayIconSides) {
        const QImage iconOnly = trayIconImage(half, MenuBarDisplay::iconOnly, false, side, foreground);
        const QImage bar = trayIconImage(half, MenuBarDisplay::bar, false, side, foreground);
        const QImage percent = trayIconImage(half, MenuBarDisplay::barAndPercent, false, side, foreground);
        for (const QImage* image : {&iconOnly, &bar, &percent}) ASSERT_EQ(image->size(), QSize(side, side));
        const int enough = side * side / 10;
        EXPECT_GT(differingPixels(iconOnly, bar), enough) << side;
        EXPECT_GT(differingPixels(iconOnly, percent), enough) << side;
        EXPECT_GT(differingPixels(bar, percent), enough) << side;
        if (side <= 24) {
            // Enlarged eight times side by side on a light ground, for people to look at.
            QImage sheet(3 * side + 4, side + 2, QImage::Format_ARGB32_Premultiplied);
            sheet.fill(QColor(236, 236, 236));
            QPainter p(&sheet);
            int x = 1;
            for (const QImage* image : {&iconOnly, &bar, &percent}) {
                p.drawImage(x, 1, *image);
                x += side + 1;
            }
            p.end();
            sheet.scaled(sheet.size() * 8)
                .save(QString::fromStdString((shots / ("choices-" + std::to_string(side) + "px-x8.png")).string()));
        }
    }
}

// The percent choice draws the figure legibly at the tray's usual sizes: the
// digits fill most of the slot's height, stay inside it and clear of the
// bar, and a different figure draws a different icon.
TEST(TrayIcon, ThePercentageIsLegibleAtSixteenTwentyTwoAndTwentyFourPixels) {
    testing::qtTestApplication();
    for (int side : {16, 22, 24}) {
        for (std::uint64_t percent : {5, 62, 100}) {
            const auto content = MenuBarLabel::content(glance(percent, 100), MenuBarDisplay::barAndPercent, false);
            const TrayIconLayout layout = trayIconLayout(content, side);
            ASSERT_TRUE(layout.digits);
            EXPECT_EQ(*layout.digits, std::to_string(percent));
            EXPECT_TRUE(layout.horizontalBar);
            EXPECT_GE(layout.track.height(), 2) << "a bar of at least two pixels";
            EXPECT_LT(layout.text.bottom(), layout.track.top()) << "the digits clear the bar";
            // The digits alone: the same icon with the bar drawn in a
            // colour of no coverage is not possible, so take the rows above it.
            const QImage image = trayIconImage(content, side, foreground);
            const QRect digits = inkBounds(image.copy(0, 0, side, int(layout.track.top())));
            EXPECT_GE(digits.height(), side * 0.5) << side << " px, " << percent << " %";
            EXPECT_GE(digits.left(), 0);
            EXPECT_LE(digits.right(), side - 1);
            EXPECT_GE(digits.width(), side * 0.4) << side << " px, " << percent << " %";
        }
        const QImage a = trayIconImage(glance(62, 100), MenuBarDisplay::barAndPercent, false, side, foreground);
        const QImage b = trayIconImage(glance(68, 100), MenuBarDisplay::barAndPercent, false, side, foreground);
        EXPECT_GT(differingPixels(a, b), side / 2) << side;
    }
}

// The bar's fill follows the value; the parts stay where they are, so the
// icon does not jitter as the value changes.
TEST(TrayIcon, TheBarFillsWithTheValueAndThePartsStayInPlace) {
    testing::qtTestApplication();
    for (MenuBarDisplay display : {MenuBarDisplay::bar, MenuBarDisplay::barAndPercent}) {
        const auto low = MenuBarLabel::content(glance(1, 100), display, false);
        const auto full = MenuBarLabel::content(glance(100, 100), display, false);
        const TrayIconLayout a = trayIconLayout(low, 24);
        const TrayIconLayout b = trayIconLayout(full, 24);
        EXPECT_EQ(a.symbol, b.symbol);
        EXPECT_EQ(a.track, b.track);
        EXPECT_EQ(a.text, b.text);
        const QRect track = a.track.toRect();
        const QImage lowImage = trayIconImage(low, 24, foreground);
        const QImage fullImage = trayIconImage(full, 24, foreground);
        // The far end of the track: faded when nearly empty, solid when full.
        const QPoint end = a.horizontalBar ? QPoint(track.right() - 1, track.center().y())
                                           : QPoint(track.center().x(), track.top() + 1);
        EXPECT_LT(ink(lowImage, end.x(), end.y()).alpha(), 120);
        EXPECT_GT(ink(fullImage, end.x(), end.y()).alpha(), 200);
    }
    // No glance yet: the symbol alone, whatever the choice.
    const auto none = MenuBarLabel::content(std::nullopt, MenuBarDisplay::barAndPercent, false);
    EXPECT_EQ(trayIconImage(none, 22, foreground),
              trayIconImage(std::nullopt, MenuBarDisplay::iconOnly, false, 22, foreground));
}

// Untinted icons take the tray's foreground; a tint keeps its own colour.
TEST(TrayIcon, TheForegroundColoursAnUntintedIconOnly) {
    testing::qtTestApplication();
    auto darkest = [](const QImage& image) {
        QColor best(255, 255, 255);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = ink(image, x, y);
                if (c.alpha() == 255 && c.lightness() < best.lightness()) best = c;
            }
        return best;
    };
    const QImage plain = trayIconImage(glance(50, 100), MenuBarDisplay::bar, false, 24, QColor(20, 30, 40));
    EXPECT_EQ(darkest(plain), QColor(20, 30, 40));
    const QImage red =
        trayIconImage(glance(50, 100, MemoryPressure::critical), MenuBarDisplay::bar, false, 24, QColor(20, 30, 40));
    EXPECT_EQ(darkest(red), QColor(255, 59, 48));
}

// The tray is drawn again only when its icon would change to the eye: not
// for a few megabytes, but for a visible step of the bar, a tint or a badge.
TEST(TrayIcon, TheKeyChangesOnlyWithWhatTheIconShows) {
    constexpr std::uint64_t MiB = 1ULL << 20;
    const auto key = [](const std::optional<SystemGlance>& g, MenuBarDisplay display = MenuBarDisplay::barAndPercent,
                        bool badge = false) { return trayIconKey(g, display, badge); };
    const TrayIconKey half = key(glance(8 * GiB, 16 * GiB));
    EXPECT_TRUE(half.showsBar);
    EXPECT_EQ(key(glance(8 * GiB + MiB, 16 * GiB)), half);
    EXPECT_NE(key(glance(8 * GiB + 100 * MiB, 16 * GiB)), half);
    EXPECT_NE(key(glance(9 * GiB, 16 * GiB)), key(glance(9 * GiB, 16 * GiB), MenuBarDisplay::bar))
        << "the figure is part of the percent icon";
    EXPECT_NE(key(glance(8 * GiB, 16 * GiB, MemoryPressure::warning)), half);
    EXPECT_NE(key(glance(8 * GiB, 16 * GiB), MenuBarDisplay::barAndPercent, true), half);
    const TrayIconKey iconOnly = key(glance(8 * GiB, 16 * GiB), MenuBarDisplay::iconOnly);
    EXPECT_FALSE(iconOnly.showsBar);
    EXPECT_EQ(key(glance(12 * GiB, 16 * GiB), MenuBarDisplay::iconOnly), iconOnly);
}

}  // namespace
}  // namespace brenlix::app
