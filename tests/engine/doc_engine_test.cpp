// The document-engine framework: lifecycle and status, event order, page
// selection, file names, variables, units and the body rectangle, bands,
// engine states and error reporting, item dispatch, and what becomes of a
// page drawn on the page canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/zpDocUtils.h"
#include "tests/engine/engine_test_support.h"

namespace tolvane {
namespace {

using enginetest::TLoggingEngine;

// Three pages, each with one text; "|new" and "|end" mark the calls.
void ThreePages(TLoggingEngine& engine) {
    engine.BeginDoc();
    for (int page = 1; page <= 3; ++page) {
        engine.TextOut(u"p" + std::u16string(1, static_cast<char16_t>(u'0' + page)), 0, 0);
        engine.Log.push_back(page < 3 ? "|new" : "|end");
        if (page < 3) engine.NewPage();
    }
    engine.EndDoc();
}

TEST(EngineLifecycle, EventOrder) {
    struct TCase {
        bool ProcessAfterEachPage;
        const char* Expected;
    };
    const TCase cases[] = {
        {false,
         "BBD SDO ABD |new |new |end "
         "BBP1 SPO1 ABP1 text:p1@0,0 BEP1 FPO1 AEP1 BBP2 SPO2 ABP2 text:p2@0,0 BEP2 FPO2 AEP2 "
         "BBP3 SPO3 ABP3 text:p3@0,0 BEP3 FPO3 AEP3 BED FDO AED"},
        {true,
         "BBD SDO ABD |new BBP1 SPO1 ABP1 text:p1@0,0 BEP1 FPO1 AEP1 "
         "|new BBP2 SPO2 ABP2 text:p2@0,0 BEP2 FPO2 AEP2 "
         "|end BBP3 SPO3 ABP3 text:p3@0,0 BEP3 FPO3 AEP3 BED FDO AED"},
    };
    for (const TCase& c : cases) {
        TLoggingEngine engine;
        engine.SetMeasurementUnit(TzpUnitType::muPixels);
        engine.Preferences().ProcessAfterEachPage = c.ProcessAfterEachPage;
        ThreePages(engine);
        // The page canvas is replayed into each page: an end-of-file item follows the text.
        std::string log;
        for (const std::string& entry : engine.Log)
            if (entry != "eof") log += (log.empty() ? "" : " ") + entry;
        EXPECT_EQ(log, c.Expected) << "ProcessAfterEachPage " << c.ProcessAfterEachPage;
    }
}

TEST(EngineLifecycle, StatusByte) {
    TLoggingEngine engine;
    EXPECT_EQ(engine.Status(), esNone);
    EXPECT_EQ(engine.Canvas(), nullptr);
    engine.BeginDoc();
    // One empty page is open as soon as BeginDoc returns.
    EXPECT_EQ(engine.Status(), esStarted);
    EXPECT_EQ(engine.PageCount(), 1);
    EXPECT_EQ(engine.CurrentPage(), 1);
    ASSERT_NE(engine.Canvas(), nullptr);
    engine.BeginDoc();  // ignored inside a document
    EXPECT_EQ(engine.PageCount(), 1);
    engine.EndDoc();
    EXPECT_EQ(engine.Status(), esEnded);
    EXPECT_EQ(engine.Joined("SPO"), "SPO1");  // the empty page is output
    EXPECT_FALSE(engine.DocumentOpen());
    EXPECT_EQ(engine.Canvas(), nullptr);
    EXPECT_EQ(engine.PageCount(), 0);

    // Outside a document nothing happens.
    engine.Log.clear();
    engine.NewPage();
    engine.TextOut(u"x", 0, 0);
    engine.EndDoc();
    EXPECT_TRUE(engine.Log.empty());
    EXPECT_EQ(engine.Status(), esEnded);
}

TEST(EngineLifecycle, SetupDialogCancelled) {
    struct TCase {
        bool Show;
        int Result;
        std::uint8_t Status;
        const char* Log;
    };
    const TCase cases[] = {
        {true, 2, esCancelled, "BBD dialog"},
        {true, 1, esStarted, "BBD dialog SDO ABD"},
        {false, 2, esStarted, "BBD SDO ABD"},
    };
    for (const TCase& c : cases) {
        TLoggingEngine engine;
        engine.Preferences().ShowSetupDialog = c.Show;
        engine.DialogResult = c.Result;
        engine.BeginDoc();
        EXPECT_EQ(engine.Status(), c.Status);
        EXPECT_EQ(engine.Joined(), c.Log);
        EXPECT_EQ(engine.DocumentOpen(), c.Status == esStarted);
        engine.EndDoc();
    }
}

TEST(EngineLifecycle, PagesToRender) {
    struct TCase {
        const char* Pages;
        const char* Output;
    };
    const TCase cases[] = {
        {"", "BBP1 BBP2 BBP3 BBP4 BBP5"}, {"1,3-4", "BBP1 BBP3 BBP4"}, {"x,2", "BBP2"},
        {" 2 , 5", "BBP2 BBP5"},          {"4-9", "BBP4 BBP5"},        {"2a,1-1", "BBP1"},
        {"7", ""},
    };
    for (const bool eachPage : {false, true}) {
        for (const TCase& c : cases) {
            TLoggingEngine engine;
            engine.Preferences().ProcessAfterEachPage = eachPage;
            engine.SetPagesToRender(c.Pages);
            engine.BeginDoc();
            for (int page = 2; page <= 5; ++page) engine.NewPage();
            engine.EndDoc();
            EXPECT_EQ(engine.Joined("BBP"), c.Output) << '"' << c.Pages << "\" each page " << eachPage;
            // Every page is freed, output or not.
            EXPECT_EQ(engine.Status(), esEnded);
        }
    }
}

TEST(EngineLifecycle, BadPageRangeFailsAtOutputAndClosesTheDocument) {
    for (const char* pages : {"3-", "-2", "99999999999"}) {
        TLoggingEngine engine;
        engine.SetPagesToRender(pages);
        engine.BeginDoc();
        engine.NewPage();
        try {
            engine.EndDoc();
            ADD_FAILURE() << pages << ": no error";
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find("is not a valid integer value"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(engine.DocumentOpen()) << pages;
        EXPECT_EQ(engine.Joined("BBP"), "") << pages;
    }
}

TEST(EngineLifecycle, PageSelectionParsing) {
    const TzpPageSelection selection("1,3-4 9");
    std::string selected;
    for (int page = 0; page <= 10; ++page)
        if (selection.Selects(page)) selected += std::to_string(page) + " ";
    EXPECT_EQ(selected, "1 3 4 9 ");
    EXPECT_THROW(TzpPageSelection("3-"), EConvertError);
    EXPECT_TRUE(TzpPageSelection("").Selects(12345));
}

TEST(EngineLifecycle, OpensTheFirstWrittenFile) {
    for (const bool open : {true, false}) {
        enginetest::TTempDir dir;
        TLoggingEngine engine;
        engine.Preferences().OpenAfterCreate = open;
        engine.OnAfterEndPage = [&](TzpCustomDocumentEngine& e) {
            const Bytes data{1, 2, 3};
            static_cast<TLoggingEngine&>(e).SaveOutputFile(dir / ("f" + std::to_string(e.CurrentPage())), data);
        };
        engine.BeginDoc();
        engine.NewPage();
        engine.EndDoc();
        EXPECT_EQ(engine.OutputFiles(), (std::vector<std::string>{dir / "f1", dir / "f2"}));
        EXPECT_EQ(engine.Opened, open ? std::vector<std::string>{dir / "f1"} : std::vector<std::string>{});
    }
}

TEST(EngineLifecycle, FileCreateErrorDeletesWrittenFilesAndCloses) {
    enginetest::TTempDir dir;
    TLoggingEngine engine;
    engine.OnAfterEndPage = [&](TzpCustomDocumentEngine& e) {
        const Bytes data{1};
        const std::string name = e.CurrentPage() < 3 ? dir / ("f" + std::to_string(e.CurrentPage())) : dir / "no/such/dir";
        static_cast<TLoggingEngine&>(e).SaveOutputFile(name, data);
    };
    engine.BeginDoc();
    engine.NewPage();
    engine.NewPage();
    try {
        engine.EndDoc();
        FAIL() << "no error";
    } catch (const EFileCreateError& e) {
        EXPECT_STREQ(e.what(), "File could not be created!\r\n\r\nPossible cause: It could be in use by some other application");
    }
    EXPECT_EQ(engine.Status(), esFileError);
    EXPECT_FALSE(engine.DocumentOpen());
    EXPECT_FALSE(std::filesystem::exists(dir / "f1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "f2"));
    EXPECT_TRUE(engine.OutputFiles().empty());
    // The engine can start again.
    engine.OnAfterEndPage = nullptr;
    engine.BeginDoc();
    EXPECT_EQ(engine.Status(), esStarted);
    engine.EndDoc();
}

TEST(EngineSettings, FileNameDropsTheExtension) {
    struct TCase {
        const char* Given;
        const char* Stored;
    };
    const TCase cases[] = {{"out/report.pdf.png", "out/report.pdf"},
                           {"out/report.pdf", "out/report"},
                           {"a.b/name", "a.b/name"},
                           {"plain", "plain"}};
    for (const TCase& c : cases) {
        TLoggingEngine engine;
        engine.SetFileName(c.Given);
        EXPECT_EQ(engine.FileName(), c.Stored);
    }
    TLoggingEngine engine;
    engine.SetFileName("first");
    engine.BeginDoc();
    engine.SetFileName("second");
    EXPECT_EQ(engine.FileName(), "first");
    engine.EndDoc();
    engine.SetFileName("third");
    EXPECT_EQ(engine.FileName(), "third");
}

TEST(EngineVariables, PageVariablesAtOutput) {
    for (const bool calculate : {true, false}) {
        TLoggingEngine engine;
        engine.Preferences().CalculateVariables = calculate;
        engine.BeginDoc();
        for (int page = 1; page <= 3; ++page) {
            engine.TextOut(u"<%Pg#%>/<%pgcnt%>", 0, 0);
            if (page < 3) engine.NewPage();
        }
        engine.EndDoc();
        EXPECT_EQ(engine.Joined("text"), calculate ? "text:1/3@0,0 text:2/3@0,0 text:3/3@0,0"
                                                   : "text:<%Pg#%>/<%pgcnt%>@0,0 text:<%Pg#%>/<%pgcnt%>@0,0 "
                                                     "text:<%Pg#%>/<%pgcnt%>@0,0");
    }
}

TEST(EngineVariables, CalcVariables) {
    TLoggingEngine engine;
    engine.DocInfo().Title = u"The Title";
    engine.DocInfo().Author = u"Ann";
    std::vector<std::string> asked;
    engine.OnCalcVariables = [&](TzpCustomDocumentEngine&, const std::u16string& name, std::u16string& value) {
        asked.push_back(enginetest::Utf8(name));
        value = u"[" + name + u"]";
    };
    struct TCase {
        const char16_t* Text;
        bool PageVariables;
        const char* Expected;
    };
    const TCase cases[] = {
        {u"<%title%> by <%AUTHOR%>", false, "The Title by Ann"},
        {u"<%x%> <%X%> <%y%>", false, "[x] [x] [y]"},
        {u"<%%> <%a<%b%>", false, "<%%> <%a[b]"},
        {u"<%Pg#%> <%PgCnt%>", false, "<%Pg#%> <%PgCnt%>"},  // left alone, not asked for
        {u"<%Pg#%> <%PgCnt%>", true, "0 0"},
        {u"", true, ""},
    };
    for (const TCase& c : cases) {
        asked.clear();
        EXPECT_EQ(enginetest::Utf8(engine.CalcVariables(c.Text, c.PageVariables)), c.Expected)
            << enginetest::Utf8(c.Text);
        for (const std::string& name : asked) EXPECT_NE(name, "Pg#");
    }
    asked.clear();
    engine.CalcVariables(u"<%x%> <%X%> <%y%>", false);
    EXPECT_EQ(asked, (std::vector<std::string>{"x", "y"}));  // once per variable

    const std::u16string dated = engine.CalcVariables(u"<%ShortDate%>|<%LongTime%>", false);
    EXPECT_EQ(dated.find(u"<%"), std::u16string::npos);
    EXPECT_GT(dated.size(), 3u);
    engine.Preferences().CalculateVariables = false;
    EXPECT_EQ(enginetest::Utf8(engine.CalcVariables(u"<%title%>", true)), "<%title%>");
}

TEST(EngineUnits, ToPixels) {
    struct TCase {
        TzpUnitType Unit;
        int InputRes;
        double Value;
        double Pixels;
    };
    const TCase cases[] = {
        {TzpUnitType::muPixels, 96, 10, 10},    {TzpUnitType::muPixels, 192, 10, 5},
        {TzpUnitType::muInches, 192, 1, 96},    {TzpUnitType::muPoints, 96, 72, 96},
        {TzpUnitType::muMM, 96, 25.4, 95.9995}, {TzpUnitType::muTwips, 96, 1440, 96},
    };
    for (const TCase& c : cases) {
        TLoggingEngine engine;
        engine.SetMeasurementUnit(c.Unit);
        engine.SetInputXRes(c.InputRes);
        engine.SetInputYRes(c.InputRes);
        EXPECT_NEAR(engine.ToPixelsX(c.Value), c.Pixels, 1e-3) << static_cast<int>(c.Unit);
        EXPECT_NEAR(engine.ToPixelsY(c.Value), c.Pixels, 1e-3) << static_cast<int>(c.Unit);
    }
    // The page reads its lengths in the engine's unit.
    TLoggingEngine engine;
    engine.Page().SetPaperSize(TzpPaperSize::Letter);
    EXPECT_DOUBLE_EQ(engine.Page().Width(), 8.5);
    engine.SetMeasurementUnit(TzpUnitType::muPoints);
    EXPECT_DOUBLE_EQ(engine.Page().Height(), 792);
    EXPECT_DOUBLE_EQ(engine.Page().HeightPixels(), 1056);
}

TEST(EngineGeometry, BodyRectangle) {
    struct TCase {
        TzpReferencePoint Point;
        TzpBand Band;
        TzpRectD Body;
    };
    // Letter (816 × 1056), margins 10, 20, 30, 40, header 50, footer 60.
    const TCase cases[] = {
        {TzpReferencePoint::rpPage, TzpBand::bdBody, {0, 0, 786, 1016}},
        {TzpReferencePoint::rpMargin, TzpBand::bdBody, {10, 20, 786, 1016}},
        {TzpReferencePoint::rpBand, TzpBand::bdBody, {10, 70, 786, 956}},
        {TzpReferencePoint::rpBand, TzpBand::bdHeader, {10, 20, 786, 70}},
        {TzpReferencePoint::rpBand, TzpBand::bdFooter, {10, 956, 786, 1016}},
        {TzpReferencePoint::rpBand, TzpBand::bdWatermark, {10, 20, 786, 1016}},
        {TzpReferencePoint::rpBand, TzpBand::bdStamp, {10, 20, 786, 1016}},
    };
    for (const TCase& c : cases) {
        TLoggingEngine engine;
        engine.SetMeasurementUnit(TzpUnitType::muPixels);
        TzpPageSettings& page = engine.Page();
        page.SetPaperSize(TzpPaperSize::Letter);
        page.SetLeftMargin(10);
        page.SetTopMargin(20);
        page.SetRightMargin(30);
        page.SetBottomMargin(40);
        page.SetHeaderHeight(50);
        page.SetFooterHeight(60);
        engine.SetReferencePoint(c.Point);
        engine.BeginDoc();
        switch (c.Band) {
            case TzpBand::bdHeader: engine.BeginHeader(); break;
            case TzpBand::bdFooter: engine.BeginFooter(); break;
            case TzpBand::bdWatermark: engine.BeginWatermark(); break;
            case TzpBand::bdStamp: engine.BeginStamp(); break;
            case TzpBand::bdBody: break;
        }
        EXPECT_EQ(engine.BodyRect(), c.Body) << static_cast<int>(c.Point) << "/" << static_cast<int>(c.Band);
        engine.EndHeader();
        EXPECT_EQ(engine.BodyRect().Top, c.Point == TzpReferencePoint::rpBand ? 70 : c.Body.Top);
        engine.EndDoc();
    }
}

TEST(EngineGeometry, TextOutsideTheBodyMakesNoItem) {
    TLoggingEngine engine;
    engine.SetMeasurementUnit(TzpUnitType::muPixels);
    engine.Page().SetPaperSize(TzpPaperSize::Letter);
    engine.Page().SetTopMargin(100);
    engine.Page().SetLeftMargin(50);
    engine.BeginDoc();
    engine.TextOut(u"in", 0, 0);
    engine.TextOut(u"left", -1, 0);
    engine.TextOut(u"above", 0, -0.5);
    engine.TextOut(u"past", 766, 10);  // x = 50 + 766 is the right edge: outside
    engine.TextOut(u"last", 765.5, 955.5);
    // Point lists are clamped into the body.
    engine.Polyline({{-20, -20}, {2000, 10}});
    engine.EndDoc();
    EXPECT_EQ(engine.Joined("text"), "text:in@50,100 text:last@815.5,1055.5");
    EXPECT_EQ(engine.Joined("polyline"), "polyline 50,100 816,110");
}

TEST(EngineBands, OutputOnEveryPageOrTheFirst) {
    struct TCase {
        std::uint16_t Capabilities;
        const char* Texts;
    };
    const TCase cases[] = {
        {7, "text:header@0,0 text:water@0,0 text:body1@0,0 text:footer@0,0 text:stamp@0,0 "
            "text:header@0,0 text:water@0,0 text:body2@0,0 text:footer@0,0 text:stamp@0,0"},
        {7 | ecHeaderFirstPageOnly | ecStampFirstPageOnly,
         "text:header@0,0 text:water@0,0 text:body1@0,0 text:footer@0,0 text:stamp@0,0 "
         "text:water@0,0 text:body2@0,0 text:footer@0,0"},
    };
    for (const TCase& c : cases) {
        TLoggingEngine engine;
        engine.SetCapabilities(c.Capabilities);
        engine.SetReferencePoint(TzpReferencePoint::rpPage);
        engine.BeginDoc();
        engine.BeginStamp();
        engine.TextOut(u"stamp", 0, 0);
        engine.EndStamp();
        engine.BeginFooter();
        engine.TextOut(u"footer", 0, 0);
        engine.EndFooter();
        engine.TextOut(u"body1", 0, 0);
        engine.BeginWatermark();
        engine.TextOut(u"water", 0, 0);
        engine.EndWatermark();
        engine.BeginHeader();
        engine.TextOut(u"header", 0, 0);
        engine.EndHeader();
        engine.NewPage();
        engine.TextOut(u"body2", 0, 0);
        engine.EndDoc();
        EXPECT_EQ(engine.Joined("text"), c.Texts) << c.Capabilities;
    }
}

TEST(EngineStates, SaveRestoreAndErrors) {
    TLoggingEngine engine;
    EXPECT_EQ(engine.SaveEngineState(), -1);  // outside a document
    engine.Pen().SetColor(clRed);
    engine.BeginDoc();
    const int first = engine.SaveEngineState();
    engine.Font().SetName("Courier New");
    engine.Pen().SetWidth(7);
    const int second = engine.SaveEngineState();
    EXPECT_EQ(second, first + 1);
    engine.Font().SetName("Times New Roman");
    engine.RestoreEngineState(-1);
    EXPECT_EQ(engine.Font().Name(), "Courier New");
    engine.RestoreEngineState(first);
    EXPECT_EQ(engine.Font().Name(), "Arial");
    EXPECT_EQ(engine.Pen().Width(), 1);

    for (const int bad : {-2, second + 1}) {
        try {
            engine.RestoreEngineState(bad);
            ADD_FAILURE() << bad;
        } catch (const EInvalidEngineState& e) {
            EXPECT_STREQ(e.what(), "Not a valid Engine State identifier");
        }
    }
    // With a handler the error is handed over instead of raised.
    std::vector<std::string> reported;
    engine.OnErrorMessage = [&](TzpCustomDocumentEngine&, const std::exception& e) { reported.push_back(e.what()); };
    engine.RestoreEngineState(99);
    engine.SetActivePage(2);
    engine.SetActivePage(0);
    EXPECT_EQ(reported, (std::vector<std::string>{"Not a valid Engine State identifier", "Invalid Page Number",
                                                  "Invalid Page Number"}));
    engine.Pen().SetColor(clBlue);
    engine.EndDoc();
    // The document's end brings back the state it began with.
    EXPECT_EQ(engine.Pen().Color(), clRed);
    EXPECT_EQ(engine.EngineStateCount(), 0);
}

TEST(EngineStates, SetActivePageAddsToAnEarlierPage) {
    TLoggingEngine engine;
    engine.BeginDoc();
    engine.TextOut(u"a", 0, 0);
    engine.NewPage();
    engine.TextOut(u"b", 0, 0);
    engine.SetActivePage(1);
    engine.TextOut(u"c", 0, 0);
    try {
        engine.SetActivePage(3);
        ADD_FAILURE();
    } catch (const EInvalidPageNumber& e) {
        EXPECT_STREQ(e.what(), "Invalid Page Number");
    }
    engine.EndDoc();
    EXPECT_EQ(engine.Joined("text"), "text:a@0,0 text:c@0,0 text:b@0,0");
}

class TForeignGraphic : public TGraphic {
public:
    int Width() const override { return 4; }
    int Height() const override { return 4; }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TForeignGraphic>(); }
    void Draw(TzpDeviceContext&, const TzpRect&) const override {}
};

TEST(EngineImages, ImageListAcceptsBitmapsMetafilesAndJpegs) {
    TLoggingEngine engine;
    engine.SetMeasurementUnit(TzpUnitType::muPixels);
    engine.BeginDoc();
    const TBitmap bitmap(3, 2);
    EXPECT_EQ(engine.AddImageToList(bitmap), 0);
    try {
        engine.AddImageToList(TForeignGraphic());
        ADD_FAILURE();
    } catch (const EUnsupportedGraphics& e) {
        EXPECT_STREQ(e.what(), "Unknown Graphics format");
    }
    engine.OnErrorMessage = [](TzpCustomDocumentEngine&, const std::exception&) {};
    EXPECT_EQ(engine.AddImageToList(TForeignGraphic()), -1);
    EXPECT_EQ(engine.Images().size(), 1u);
    engine.DrawImage(bitmap, 5, 6);
    engine.DrawImageIndex({10, 10, 20, 20}, 0);
    engine.DrawImageIndex({10, 10, 20, 20}, 7);  // no such image
    engine.EndDoc();
    EXPECT_EQ(engine.Joined("image"), "image:1@5,6 image:0@10,10");
}

TEST(EngineItems, DispatchByClass) {
    TLoggingEngine engine;
    TzpItemList items;
    items.push_back(std::make_unique<TzpTextBoxItem>());
    auto text = std::make_unique<TzpTextItem>();
    text->Lines = {u"t"};
    items.push_back(std::move(text));
    items.push_back(std::make_unique<TzpImageStream>());
    items.push_back(std::make_unique<TzpImageItem>());
    auto noPoints = std::make_unique<TzpShapeItem>();
    noPoints->Kind = skRectangle;
    items.push_back(std::move(noPoints));  // skipped
    for (const std::uint8_t kind : {skPie, skChord, skPolyline}) {
        auto shape = std::make_unique<TzpShapeItem>();
        shape->Kind = kind;
        shape->Points = {{1, 2}};
        items.push_back(std::move(shape));
    }
    for (const std::uint8_t kind : {skLine, skPolygon}) {
        auto poly = std::make_unique<TzpPolyShapeItem>();
        poly->Shapes.push_back(std::make_unique<TzpShapeItem>());
        poly->Shapes.back()->Kind = kind;
        items.push_back(std::move(poly));  // the line one is skipped
    }
    items.push_back(std::make_unique<TzpPolyShapeItem>());  // empty: skipped
    items.push_back(std::make_unique<TzpClipItem>());
    items.push_back(std::make_unique<TzpPathItem>());
    items.push_back(std::make_unique<TzpPolyPolygonItem>());
    items.push_back(std::make_unique<TzpEOFItem>());
    items.push_back(std::make_unique<TzpPolyDrawItem>());
    items.push_back(std::make_unique<TzpDocumentItem>());
    engine.RenderItems(items);
    EXPECT_EQ(engine.Joined(),
              "textbox text:t@0,0 imagestream image:-1@0,0 pie 1,2 chord 1,2 polyline 1,2 polyshape-closed clip "
              "path polypolygon eof polydraw other");
}

TEST(EngineShapes, OperationsMakeItemsInPagePixels) {
    TLoggingEngine engine;
    engine.SetMeasurementUnit(TzpUnitType::muPoints);  // 3 points are 4 pixels
    engine.BeginDoc();
    engine.Line(3, 6, 9, 12);
    engine.Rectangle(0, 0, 3, 3);
    engine.Rectangle(0, 0, 3, 3, false);
    engine.RoundRect(0, 0, 30, 30, 3, 6);
    engine.Ellipse(3, 3, 6, 6, false);
    engine.Pie(0, 0, 3, 3, 6, 6, 9, 9);
    engine.Polygon({{3, 3}, {6, 3}, {6, 6}});
    engine.PolyBezier({{0, 0}, {3, 0}, {3, 3}, {6, 3}});
    engine.EndDoc();
    EXPECT_EQ(engine.ItemLog(),
              "line 4,8 12,16 rectangle+brush 0,0 4,4 rectangle 0,0 4,4 roundrect+brush 0,0 40,40 4,8 "
              "ellipse 4,4 8,8 pie+brush 0,0 4,4 8,8 12,12 polygon+brush 4,4 8,4 8,8 polybezier 0,0 4,0 4,4 8,4");
}

TEST(EngineItems, SortedTextComesAfterTheOtherItemsByRowThenColumn) {
    TLoggingEngine engine;
    engine.SetMeasurementUnit(TzpUnitType::muPixels);
    engine.SetSortText(true);
    engine.BeginDoc();
    engine.TextOut(u"c", 50, 11);
    engine.TextOut(u"a", 10, 10);
    engine.TextOut(u"z", 0, 30);
    engine.Line(0, 0, 1, 1);
    engine.TextOut(u"b", 30, 9.5);  // within the row tolerance of 2 pixels
    engine.EndDoc();
    EXPECT_EQ(engine.ItemLog(), "line 0,0 1,1 text:a@10,10 text:b@30,9.5 text:c@50,11 text:z@0,30");
}

TEST(EngineItems, PageBorderAlongTheMargins) {
    TLoggingEngine engine;
    engine.SetMeasurementUnit(TzpUnitType::muPixels);
    TzpPageSettings& page = engine.Page();
    page.SetPaperSize(TzpPaperSize::Letter);
    page.SetLeftMargin(10);
    page.SetTopMargin(20);
    page.SetRightMargin(30);
    page.SetBottomMargin(40);
    engine.PageBorder().DrawLeft = true;
    engine.PageBorder().DrawBottom = true;
    engine.BeginDoc();
    engine.TextRect({0, 0, 5, 5}, u"clipped", 1, 2);
    engine.EndDoc();
    EXPECT_EQ(engine.ItemLog(), "line 10,20 10,1016 line 10,1016 786,1016 text:clipped@11,22");
}

TEST(EngineMetafiles, InputResolutionReplay) {
    // A rectangle drawn for 72 dpi on a Letter page.
    struct TCase {
        TzpUnitType Unit;
        std::uint16_t Capabilities;
        const char* Rectangle;
    };
    const TCase cases[] = {
        // The copy is stretched to the page size in the unit: Letter itself.
        {TzpUnitType::muInches, 7, "rectangle+brush 96,96 192,192"},
        // Pixels of a 72-dpi device: the copy is 4/3 of the page, and scaled again.
        {TzpUnitType::muPixels, 7, "rectangle+brush 128,128 256,256"},
        {TzpUnitType::muPixels, 7 | ecNoResolutionReplay, "rectangle+brush 96,96 192,192"},
    };
    for (const TCase& c : cases) {
        TLoggingEngine engine;
        engine.SetMeasurementUnit(c.Unit);
        engine.Page().SetPaperSize(TzpPaperSize::Letter);
        engine.SetInputXRes(72);
        engine.SetInputYRes(72);
        engine.SetCapabilities(c.Capabilities);
        engine.BeginDoc();
        engine.Canvas()->Rectangle(72, 72, 144, 144);
        engine.EndDoc();
        EXPECT_EQ(engine.Joined("rectangle"), c.Rectangle) << static_cast<int>(c.Unit) << "/" << c.Capabilities;
    }
}

TEST(EngineMetafiles, PageImagesAreFreedWithTheirPage) {
    for (const bool eachPage : {true, false}) {
        TLoggingEngine engine;
        engine.Preferences().ProcessAfterEachPage = eachPage;
        engine.BeginDoc();
        const TBitmap picture(4, 4);
        const int own = engine.AddImageToList(picture);
        engine.Canvas()->Draw(10, 10, picture);
        engine.NewPage();
        ASSERT_EQ(engine.Images().size(), 2u) << eachPage;
        EXPECT_NE(engine.Images()[static_cast<std::size_t>(own)], nullptr);
        // Output and freed with page 1, or kept until the document ends.
        EXPECT_EQ(engine.Images()[1] == nullptr, eachPage);
        engine.EndDoc();
        EXPECT_EQ(engine.Joined("image"), "image:1@10,10");
    }
}

}  // namespace
}  // namespace tolvane
