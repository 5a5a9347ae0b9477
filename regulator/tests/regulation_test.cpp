#include "params.h"
#include "regulation.h"
#include "sample_filter.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <vector>

class Filter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        INV_MEASUREMENT = 200;
        reset_sample_window();
    }

    std::vector<int> feed(std::vector<int> values)
    {
        std::vector<int> averages;
        for (int value : values)
            averages.push_back(filter_measurement(value));
        return averages;
    }

    void fill(int value) { feed(std::vector<int>(SAMPLE_WINDOW_SIZE, value)); }
};

TEST_F(Filter, ConstantLevelFromStartUpRisesInTenths)
{
    EXPECT_EQ(feed(std::vector<int>(11, 1000)),
              (std::vector<int>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1000}));
}

TEST_F(Filter, NothingIsRejectedUntilTheWindowIsFull)
{
    EXPECT_EQ(feed({1000, 5000, 0, 3000}), (std::vector<int>{100, 600, 600, 900}));
}

TEST_F(Filter, LastingJumpEntersEveryOtherMeasurementUntilWithinMI)
{
    fill(1000);
    EXPECT_EQ(feed(std::vector<int>(20, 1800)),
              (std::vector<int>{1000, 1080, 1080, 1160, 1160, 1240, 1240, 1320, 1320, 1400,
                                1400, 1480, 1480, 1560, 1560, 1640, 1720, 1800, 1800, 1800}));
}

TEST_F(Filter, SingleOutlierIsRejectedAndAnAcceptedMeasurementForgetsIt)
{
    fill(1000);
    // Without the accepted 1000 in between, the second 1500 would confirm the first.
    EXPECT_EQ(feed({1500, 1000, 1500}), (std::vector<int>{1000, 1000, 1000}));
    EXPECT_EQ(feed({1500}), (std::vector<int>{1050}));
}

TEST_F(Filter, DarknessIsConfirmedLikeAnyOtherLevel)
{
    fill(1000);
    std::vector<int> averages = feed(std::vector<int>(30, 0));
    EXPECT_EQ(std::vector<int>(averages.begin(), averages.begin() + 4),
              (std::vector<int>{1000, 900, 900, 800}));
    EXPECT_EQ(averages.back(), 0);
}

TEST_F(Filter, DeviationOfExactlyMIIsAccepted)
{
    fill(1000);
    EXPECT_EQ(feed({1200, 800 - 20}), (std::vector<int>{1020, 1020}));
    EXPECT_EQ(feed({820}), (std::vector<int>{1002}));
}

struct StepCase {
    double current;
    double target;
    double max_adjust;
    double brightness;
};

TEST(StepLimit, ChangeIsClampedToPlusMinusBA)
{
    const StepCase cases[] = {
        {1.0, 0.5, 0.1, 0.9},    {0.0, 0.5, 0.1, 0.1}, {0.45, 0.5, 0.1, 0.5},
        {1.0, 0.5, 0.0, 1.0},    {0.2, 3.0, 1.0, 1.2}, {-0.5, 0.25, 0.25, -0.25},
        {1.0, 0.99, 0.01, 0.99},
    };
    for (const StepCase &c : cases) {
        MAX_BRIGHTNESS_ADJ = c.max_adjust;
        EXPECT_DOUBLE_EQ(limit_step(c.current, c.target), c.brightness)
            << c.current << " to " << c.target << " by " << c.max_adjust;
    }
}

TEST(RawValue, ScalesBetweenBMAndBXTruncatingTowardZero)
{
    MIN_BRIGHTNESS = 10;
    MAX_BRIGHTNESS = 5000;
    EXPECT_EQ(raw_backlight_value(0.0), 10u);
    EXPECT_EQ(raw_backlight_value(1e-9), 10u);
    EXPECT_EQ(raw_backlight_value(0.1), 509u);
    EXPECT_EQ(raw_backlight_value(1.0), 5000u);
    EXPECT_EQ(raw_backlight_value(2000.0 / 1900.0), 5262u);
    EXPECT_EQ(raw_backlight_value(-0.001), 5u); // 10 - 4.99, toward zero
}

TEST(RawValue, NeverBelowZeroNorBeyondWhatTheFileTakes)
{
    MIN_BRIGHTNESS = 10;
    MAX_BRIGHTNESS = 5000;
    const struct {
        double brightness;
        unsigned raw;
    } cases[] = {
        {-0.4, 0u}, // on the way up from a negative target
        {-1e300, 0u},
        {1e300, UINT_MAX}, // a huge percentage in the state file
    };
    for (const auto &c : cases)
        EXPECT_EQ(raw_backlight_value(c.brightness), c.raw) << c.brightness;
}

TEST(Clamp, MeasurementIsHeldInsideMMToMXWithMMWinning)
{
    MIN_MEASUREMENT = 100;
    MAX_MEASUREMENT = 2000;
    EXPECT_EQ(clamp_measurement(3000), 2000);
    EXPECT_EQ(clamp_measurement(50), 100);
    EXPECT_EQ(clamp_measurement(1234), 1234);
}
