// The page settings (paper table, orientation, custom sizes, units) and the
// settings component shared by several engines.
#include <gtest/gtest.h>

#include <memory>

#include "engine/zpEngineSettings.h"
#include "tests/engine/engine_test_support.h"

namespace tolvane {
namespace {

TEST(EnginePaper, SizesInScreenPixels) {
    struct TCase {
        TzpPaperSize Paper;
        double Width;
        double Height;
    };
    const TCase cases[] = {
        {TzpPaperSize::Letter, 816, 1056},
        {TzpPaperSize::A4, 793.7, 1122.52},
        {TzpPaperSize::Ledger, 1632, 1056},
        {TzpPaperSize::Legal, 816, 1344},
        {TzpPaperSize::ps11X17, 1056, 1632},
        {TzpPaperSize::EnvB6, 665.19, 472.44},
        {TzpPaperSize::EnvMonarch, 372, 720},
        {TzpPaperSize::FanfoldStdGerman, 816, 1152},
        {TzpPaperSize::ISOB4, 944.88, 1334.17},
    };
    for (const TCase& c : cases) {
        TzpPageSettings page;
        page.SetPaperSize(c.Paper);
        EXPECT_NEAR(page.WidthPixels(), c.Width, 0.01) << static_cast<int>(c.Paper);
        EXPECT_NEAR(page.HeightPixels(), c.Height, 0.01) << static_cast<int>(c.Paper);
    }
    // Every paper but Custom has a size; Custom is the last of 41.
    EXPECT_EQ(kPaperSizeCount, 41);
    for (int i = 0; i + 1 < kPaperSizeCount; ++i) {
        const TzpPaperDimensions d = PaperDimensions(static_cast<TzpPaperSize>(i));
        EXPECT_GT(d.Width, 3) << i;
        EXPECT_GT(d.Height, 4) << i;
    }
}

TEST(EnginePaper, DefaultsOrientationAndCustomSize) {
    TzpPageSettings page;
    EXPECT_EQ(page.PaperSize(), TzpPaperSize::A4);
    EXPECT_EQ(page.LeftMargin(), 0);
    EXPECT_EQ(page.HeaderHeight(), 0);

    page.SetPaperSize(TzpPaperSize::Letter);
    page.SetWidth(100);  // not Custom: no effect
    EXPECT_EQ(page.WidthPixels(), 816);
    page.SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_EQ(page.WidthPixels(), 1056);
    EXPECT_EQ(page.HeightPixels(), 816);
    page.SetOrientation(TPrinterOrientation::poLandscape);  // unchanged: no swap
    EXPECT_EQ(page.WidthPixels(), 1056);
    page.SetPaperSize(TzpPaperSize::Legal);  // landscape paper
    EXPECT_EQ(page.WidthPixels(), 1344);
    EXPECT_EQ(page.HeightPixels(), 816);

    // Custom keeps the size and takes new ones, in the unit.
    page.SetOrientation(TPrinterOrientation::poPortrait);
    page.SetUnitFactor(96);  // inches
    page.SetPaperSize(TzpPaperSize::Custom);
    EXPECT_EQ(page.WidthPixels(), 816);
    page.SetWidth(2.5);
    page.SetHeight(4);
    page.SetLeftMargin(0.5);
    EXPECT_EQ(page.WidthPixels(), 240);
    EXPECT_EQ(page.HeightPixels(), 384);
    EXPECT_EQ(page.LeftMarginPixels(), 48);
    EXPECT_EQ(page.Width(), 2.5);
    page.SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_EQ(page.Width(), 4);
}

TEST(EngineDocSettings, LinkedEnginesFollowUnlessTheyChanged) {
    auto settings = std::make_unique<TzpDocSettings>();
    TzpPageSettings letter;
    letter.SetPaperSize(TzpPaperSize::Letter);
    settings->SetPage(letter);
    settings->SetBackgroundColor(clYellow);

    enginetest::TLoggingEngine a, b;
    a.SetSettings(settings.get());
    b.SetSettings(settings.get());
    EXPECT_EQ(a.BackgroundColor(), clYellow);
    EXPECT_EQ(a.Page().WidthPixels(), 816);
    EXPECT_EQ(a.Page().Width(), 8.5);  // read in the engine's own unit

    b.SetBackgroundColor(clRed);  // b goes its own way
    settings->SetBackgroundColor(clBlue);
    EXPECT_EQ(a.BackgroundColor(), clBlue);
    EXPECT_EQ(b.BackgroundColor(), clRed);

    a.Preferences().CalculateVariables = false;
    TzpPreferences prefs;
    prefs.ProcessAfterEachPage = true;
    settings->SetPreferences(prefs);
    EXPECT_FALSE(a.Preferences().ProcessAfterEachPage);  // a's preferences differed from the old ones
    EXPECT_TRUE(b.Preferences().ProcessAfterEachPage);
    a.SetSettings(nullptr);
    EXPECT_TRUE(settings->Engines().size() == 1 && settings->Engines()[0] == &b);
    settings->SetMeasurementUnit(TzpUnitType::muMM);
    EXPECT_EQ(a.MeasurementUnit(), TzpUnitType::muInches);
    EXPECT_EQ(b.MeasurementUnit(), TzpUnitType::muMM);

    settings.reset();  // b forgets it
    EXPECT_EQ(b.Settings(), nullptr);
    {
        TzpDocSettings shortLived;
        enginetest::TLoggingEngine c;
        c.SetSettings(&shortLived);
    }  // c unlinks itself first
}

}  // namespace
}  // namespace tolvane
