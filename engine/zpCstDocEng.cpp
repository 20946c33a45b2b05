// The document lifecycle, page output and item dispatch of the engines.
#include "engine/zpCstDocEng.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/zpDocUtils.h"
#include "engine/zpMetafileProcessor.h"
#include "platform/fonts/zpFontMeasurer.h"
#include "platform/shell/zpShell.h"

namespace tolvane {

// Pixels per unit go through points: ScreenDPI / 72 pixels per point, times the points in one unit
// (72 per inch, 2.83464 per millimetre, 1/20 per twip). With a ScreenDPI of 96, an inch is 96
// pixels and a millimetre is about 3.78. Values outside the enum fall back to 1.
double UnitFactor(TzpUnitType unit) {
    const double perPoint = ScreenDPI / 72.0;
    switch (unit) {
        case TzpUnitType::muPixels: return 1;
        case TzpUnitType::muInches: return perPoint * 72;
        case TzpUnitType::muMM: return perPoint * 2.83464;
        case TzpUnitType::muPoints: return perPoint;
        case TzpUnitType::muTwips: return perPoint * 0.05;
    }
    return 1;
}

TzpCustomDocumentEngine::TzpCustomDocumentEngine() { SetMeasurementUnit(TzpUnitType::muInches); }

TzpCustomDocumentEngine::~TzpCustomDocumentEngine() {
    if (FSettings != nullptr) FSettings->Unlink(*this);
}

// ---- Lifecycle ----

void TzpCustomDocumentEngine::BeginDoc() {
    if (FDocOpen) return;
    Fire(OnBeforeBeginDoc);
    // A Cancel (2) from the setup dialog leaves the document unopened, with status esCancelled;
    // the base dialog always returns 1.
    if (FPreferences.ShowSetupDialog && ShowSetupDialog() == 2) {
        FStatus = esCancelled;
        return;
    }
    OpenDocument();
    // Any failure closes the half-built document before rethrowing. NewPage may already have
    // closed it, hence the FDocOpen check. esStarted is set only on success.
    try {
        NewPage();
        StartDocOutput();
    } catch (...) {
        if (FDocOpen) CloseDocument();
        throw;
    }
    FStatus = esStarted;
    Fire(OnAfterBeginDoc);
}

void TzpCustomDocumentEngine::OpenDocument() {
    FDocOpen = true;
    FPages.clear();
    FMeasurer = std::make_unique<TzpFontMeasurer>();
    FPageMetafile = std::make_unique<TMetafile>();
    FHeader = std::make_unique<TzpBandItem>();
    FFooter = std::make_unique<TzpBandItem>();
    FWatermark = std::make_unique<TzpBandItem>();
    FStamp = std::make_unique<TzpBandItem>();
    FImages.clear();
    FStates.clear();
    FOutputFiles.clear();
    // This snapshot is taken after FStates is cleared and FDocOpen is set, so it holds the
    // settings as they were at BeginDoc; CloseDocument restores it by this index.
    FInitialState = SaveEngineState();
    FCurrentPage = 0;
    FPageCount = 0;
}

void TzpCustomDocumentEngine::NewPage() {
    if (!FDocOpen) return;
    try {
        // The first call, from BeginDoc, finds FCurrentPage at 0 and has no page to close. Later
        // calls turn the finished page's recording into items and, with ProcessAfterEachPage,
        // output and free that page at once.
        if (FCurrentPage > 0) {
            ClosePageCanvas();
            if (FPreferences.ProcessAfterEachPage) ProcessPage();
        }
        ++FPageCount;
        FCurrentPage = FPageCount;
        // Each page copies FPage as it is now, so later changes to the page settings affect only
        // pages opened afterwards.
        FPages.push_back(std::make_unique<TzpPageItem>(FPage));
        FBand = TzpBand::bdBody;
        SelectLists(*FPages.back());
        OpenPageCanvas();
        CalcBodyRect();
    } catch (...) {
        if (FDocOpen) CloseDocument();
        throw;
    }
}

void TzpCustomDocumentEngine::EndDoc() {
    if (!FDocOpen) return;
    try {
        ClosePageCanvas();
        // With ProcessAfterEachPage, NewPage has already output the earlier pages and only the
        // last one remains. Otherwise every page is output here, with FCurrentPage stepping
        // through them so that CurrentPageItem finds each.
        if (FPreferences.ProcessAfterEachPage) {
            ProcessPage();
        } else {
            for (int page = 1; page <= static_cast<int>(FPages.size()); ++page) {
                FCurrentPage = page;
                ProcessPage();
            }
        }
        FlushPageOutput();
        Fire(OnBeforeEndDoc);
        FPages.clear();
        FinishDocOutput();
        Fire(OnAfterEndDoc);
        if (FPreferences.OpenAfterCreate && !FOutputFiles.empty()) OpenOutputFile(FOutputFiles.front());
    } catch (...) {
        if (FDocOpen) CloseDocument();
        throw;
    }
    // esEnded is set only when every step above has succeeded.
    CloseDocument();
    FStatus = esEnded;
}

void TzpCustomDocumentEngine::CloseDocument() {
    // The BeginDoc settings are restored only while that snapshot still exists. After a first
    // close FInitialState is -1, so a second close restores nothing.
    if (FInitialState >= 0 && FInitialState < static_cast<int>(FStates.size())) RestoreEngineState(FInitialState);
    // The canvas is released before the metafile it records into, and the measurer it uses is
    // released after both.
    FPageCanvas.reset();
    FPageMetafile.reset();
    FPages.clear();
    FHeader.reset();
    FFooter.reset();
    FWatermark.reset();
    FStamp.reset();
    FItems = FTextItems = nullptr;
    FCurrentLists = nullptr;
    FImages.clear();
    FStates.clear();
    FInitialState = -1;
    FMeasurer.reset();
    FCurrentPage = 0;
    FPageCount = 0;
    FTextAngle = 0;
    FTextOption = 0;
    FBand = TzpBand::bdBody;
    FDocOpen = false;
}

namespace {

// A page length in whole pixels; lengths no picture could have are cut to
// the largest (the output engines refuse pictures that large).
int PagePixels(double length) {
    // Non-positive and NaN lengths give 0, because the comparison fails for them. Other lengths
    // are capped at 2^24 and rounded: 611.6 gives 612, and 1e9 gives 16777216.
    constexpr double kLargest = 1 << 24;
    return length > 0 ? static_cast<int>(std::lround(std::fmin(length, kLargest))) : 0;
}

}  // namespace

void TzpCustomDocumentEngine::OpenPageCanvas() {
    const TzpPageItem* page = CurrentPageItem();
    if (page == nullptr) return;
    // The recording surface takes the current page's own size, not FPage's, and its canvas
    // measures text with the document's font measurer.
    FPageMetafile->Clear();
    FPageMetafile->SetWidth(PagePixels(page->Settings.WidthPixels()));
    FPageMetafile->SetHeight(PagePixels(page->Settings.HeightPixels()));
    FPageCanvas = std::make_unique<TMetafileCanvas>(*FPageMetafile);
    FPageCanvas->Handle().SetTextMeasurer(FMeasurer.get());
}

void TzpCustomDocumentEngine::ClosePageCanvas() {
    if (!FPageCanvas) return;
    FPageCanvas.reset();  // hands the recording to the page metafile
    // The recording becomes items of the current lists at offset 0, 0, which is the body
    // rectangle's top left. The metafile is then emptied for the next page.
    ProcessMetafile(*FPageMetafile, 0, 0);
    FPageMetafile->Clear();
}

TzpPageItem* TzpCustomDocumentEngine::CurrentPageItem() const {
    if (FCurrentPage < 1 || FCurrentPage > static_cast<int>(FPages.size())) return nullptr;
    return FPages[static_cast<std::size_t>(FCurrentPage - 1)].get();
}

void TzpCustomDocumentEngine::SelectLists(TzpBandItem& band) {
    FCurrentLists = &band;
    FItems = &band.Items;
    FTextItems = &band.TextItems;
}

TzpBandItem* TzpCustomDocumentEngine::BandItem(TzpBand band) const {
    switch (band) {
        case TzpBand::bdHeader: return FHeader.get();
        case TzpBand::bdFooter: return FFooter.get();
        case TzpBand::bdWatermark: return FWatermark.get();
        case TzpBand::bdStamp: return FStamp.get();
        case TzpBand::bdBody: break;
    }
    return CurrentPageItem();
}

void TzpCustomDocumentEngine::BeginBand(TzpBand band) {
    if (!FDocOpen) return;
    TzpBandItem* item = BandItem(band);
    if (item == nullptr) return;
    FBand = band;
    SelectLists(*item);
    CalcBodyRect();
}

void TzpCustomDocumentEngine::EndBand() {
    if (!FDocOpen) return;
    FBand = TzpBand::bdBody;
    if (TzpPageItem* page = CurrentPageItem()) SelectLists(*page);
    CalcBodyRect();
}

void TzpCustomDocumentEngine::CalcBodyRect() {
    const TzpPageItem* page = CurrentPageItem();
    // When no page is open, FPage is used instead. Right and bottom always sit at the margins;
    // rpPage and rpMargin move only the top left corner.
    const TzpPageSettings& s = page != nullptr ? page->Settings : FPage;
    const double width = s.WidthPixels(), height = s.HeightPixels();
    FBody.Right = width - s.RightMarginPixels();
    FBody.Bottom = height - s.BottomMarginPixels();
    switch (FReferencePoint) {
        case TzpReferencePoint::rpPage:
            FBody.Left = 0;
            FBody.Top = 0;
            return;
        case TzpReferencePoint::rpMargin:
            FBody.Left = s.LeftMarginPixels();
            FBody.Top = s.TopMarginPixels();
            return;
        case TzpReferencePoint::rpBand: break;
    }
    // With rpBand the rectangle depends on the band. Example: height 1100, top and bottom margins
    // 50, header 100, footer 80. Body is 150..970, header 50..150, footer 970..1050, and watermark
    // and stamp 50..1050.
    FBody.Left = s.LeftMarginPixels();
    const double footerTop = height - s.FooterHeightPixels() - s.BottomMarginPixels();
    switch (FBand) {
        case TzpBand::bdBody:
            FBody.Top = s.TopMarginPixels() + s.HeaderHeightPixels();
            FBody.Bottom = footerTop;
            break;
        case TzpBand::bdHeader:
            FBody.Top = s.TopMarginPixels();
            FBody.Bottom = s.TopMarginPixels() + s.HeaderHeightPixels();
            break;
        case TzpBand::bdFooter:
            FBody.Top = footerTop;
            FBody.Bottom = footerTop + s.FooterHeightPixels();
            break;
        case TzpBand::bdWatermark:
        case TzpBand::bdStamp:
            FBody.Top = s.TopMarginPixels();
            FBody.Bottom = height - s.BottomMarginPixels();
            break;
    }
}

// ---- Page output ----

void TzpCustomDocumentEngine::ProcessPage() {
    TzpPageItem* page = CurrentPageItem();
    if (page == nullptr) return;
    // A page that PagesToRender does not select produces no output, but it is still freed below.
    if (TzpPageSelection(FPagesToRender).Selects(FCurrentPage)) {
        FBand = TzpBand::bdBody;
        Fire(OnBeforeBeginPage);
        StartPageOutput();
        Fire(OnAfterBeginPage);
        DrawPageBorder();
        // Header and footer text is sorted only once, on page 1, because the same bands serve
        // every page. Watermark and stamp text is sorted each time RenderBand runs.
        if (FSortText && FCurrentPage == 1) {
            SortTextItems(FHeader->TextItems);
            SortTextItems(FFooter->TextItems);
        }
        // Output order: border, header, watermark, body items, body text, footer, stamp.
        RenderBand(TzpBand::bdHeader, false);
        RenderBand(TzpBand::bdWatermark, true);
        FBand = TzpBand::bdBody;
        SortTextItems(page->TextItems);
        RenderItems(page->Items);
        RenderTextItems(page->TextItems);
        RenderBand(TzpBand::bdFooter, false);
        RenderBand(TzpBand::bdStamp, true);
        FBand = TzpBand::bdBody;
        Fire(OnBeforeEndPage);
        // The flag is cleared before FinishPageOutput so the engine can call DeferEndPage there.
        // OnAfterEndPage fires here only if it did not, and the flag is cleared again for the next
        // page.
        FEndPageDeferred = false;
        FinishPageOutput();
        if (!FEndPageDeferred) Fire(OnAfterEndPage);
        FEndPageDeferred = false;
    }
    FreePage(FCurrentPage);
}

void TzpCustomDocumentEngine::RenderBand(TzpBand band, bool sortText) {
    TzpBandItem* item = BandItem(band);
    if (item == nullptr) return;
    const std::uint16_t bit = band == TzpBand::bdHeader      ? ecHeaderFirstPageOnly
                              : band == TzpBand::bdFooter    ? ecFooterFirstPageOnly
                              : band == TzpBand::bdWatermark ? ecWatermarkFirstPageOnly
                                                             : ecStampFirstPageOnly;
    // When the band's first-page-only bit is set, the band is skipped on every page except page 1;
    // with ecFooterFirstPageOnly, for example, page 3 gets no footer.
    if ((FCapabilities & bit) != 0 && FCurrentPage != 1) return;
    FBand = band;
    if (sortText) SortTextItems(item->TextItems);
    RenderItems(item->Items);
    RenderTextItems(item->TextItems);
}

void TzpCustomDocumentEngine::FreePage(int page) {
    if (page < 1 || page > static_cast<int>(FPages.size())) return;
    std::unique_ptr<TzpPageItem>& slot = FPages[static_cast<std::size_t>(page - 1)];
    if (!slot) return;
    // Image slots are reset, not erased, so the indices other items hold stay valid. The page also
    // leaves a null entry in FPages, so page numbers keep matching indices.
    for (const int index : slot->OwnedImages)
        if (index >= 0 && index < static_cast<int>(FImages.size())) FImages[static_cast<std::size_t>(index)].reset();
    // If the current lists point into this page they are cleared, so ProcessMetafile, which checks
    // FItems, adds nothing to freed memory.
    if (FCurrentLists == slot.get()) {
        FCurrentLists = nullptr;
        FItems = FTextItems = nullptr;
    }
    slot.reset();
}

void TzpCustomDocumentEngine::RenderItems(const TzpItemList& list) {
    for (const std::unique_ptr<TzpDocumentItem>& entry : list) {
        const TzpDocumentItem* item = entry.get();
        if (item == nullptr) continue;
        // TzpTextBoxItem is tested before TzpTextItem, and TzpImageStream before TzpImageItem, so
        // a type deriving from the later one still reaches its own method. The first matching cast
        // wins.
        if (const auto* box = dynamic_cast<const TzpTextBoxItem*>(item)) {
            RenderTextBoxItem(*box);
        } else if (const auto* text = dynamic_cast<const TzpTextItem*>(item)) {
            RenderTextItem(*text);
        } else if (const auto* stream = dynamic_cast<const TzpImageStream*>(item)) {
            RenderImageStreamItem(*stream);
        } else if (const auto* image = dynamic_cast<const TzpImageItem*>(item)) {
            RenderImageItem(*image);
        } else if (const auto* shape = dynamic_cast<const TzpShapeItem*>(item)) {
            if (shape->Points.empty()) continue;
            switch (shape->Kind) {
                case skLine: DrawLine(*shape); break;
                case skRectangle: DrawRectangle(*shape); break;
                case skRoundRect: DrawRoundRect(*shape); break;
                case skEllipse: DrawEllipse(*shape); break;
                case skPolygon: DrawPolygon(*shape, true); break;
                case skPolyline: DrawPolygon(*shape, false); break;
                case skArc: DrawArc(*shape); break;
                case skChord: DrawChord(*shape); break;
                case skPie: DrawPie(*shape); break;
                case skPolyBezier: DrawPolyBezier(*shape); break;
                default: break;
            }
        } else if (const auto* poly = dynamic_cast<const TzpPolyShapeItem*>(item)) {
            // The first shape's kind decides the whole item; only polygons and polylines are
            // drawn.
            if (poly->Shapes.empty() || !poly->Shapes.front()) continue;
            const std::uint8_t kind = poly->Shapes.front()->Kind;
            if (kind == skPolygon || kind == skPolyline) DrawPolyShape(*poly, kind == skPolygon);
        } else if (const auto* clip = dynamic_cast<const TzpClipItem*>(item)) {
            RenderClipItem(*clip);
        } else if (const auto* path = dynamic_cast<const TzpPathItem*>(item)) {
            RenderPathItem(*path);
        } else if (const auto* polygons = dynamic_cast<const TzpPolyPolygonItem*>(item)) {
            RenderPolyPolygonItem(*polygons);
        } else if (const auto* eof = dynamic_cast<const TzpEOFItem*>(item)) {
            RenderEOFItem(*eof);
        } else if (const auto* draw = dynamic_cast<const TzpPolyDrawItem*>(item)) {
            RenderPolyDrawItem(*draw);
        } else {
            RenderOtherItem(*item);
        }
    }
}

void TzpCustomDocumentEngine::RenderTextItems(const TzpItemList& list) {
    for (const std::unique_ptr<TzpDocumentItem>& entry : list)
        if (const auto* text = dynamic_cast<const TzpTextItem*>(entry.get())) RenderTextItem(*text);
}

void TzpCustomDocumentEngine::ProcessMetafile(const TMetafile& metafile, double top, double left) {
    // Nothing is done outside a document, or when the current lists were freed with their page.
    if (!FDocOpen || FItems == nullptr) return;
    // Each kind of item is kept only when ItemsToRender asks for it and the engine's capability
    // word allows it.
    const TzpProcessorHost host{
        .Items = *FItems,
        .TextItems = *FTextItems,
        .Images = FImages,
        .ImageSettings = FImageSettings,
        .SortText = FSortText,
        .TextSwitch = (FItemsToRender & irText) != 0 && (FCapabilities & ecText) != 0,
        .ImageSwitch = (FItemsToRender & irImage) != 0 && (FCapabilities & ecImages) != 0,
        .ShapeSwitch = (FItemsToRender & irShape) != 0 && (FCapabilities & ecShapes) != 0,
        .InputXRes = FInputXRes,
        .InputYRes = FInputYRes,
        .CurrentPositionText = true,
    };

    // A page drawn for another resolution is replayed stretched to the page first.
    std::unique_ptr<TMetafile> copy;
    const TMetafile* source = &metafile;
    // The replay happens unless the engine sets ecNoResolutionReplay, and only when either input
    // resolution differs from ScreenDPI. The copy is sized to FPage in pixels.
    if ((FCapabilities & ecNoResolutionReplay) == 0 && (FInputXRes != ScreenDPI || FInputYRes != ScreenDPI)) {
        const int width = PagePixels(ToPixelsX(FPage.Width()));
        const int height = PagePixels(ToPixelsY(FPage.Height()));
        copy = std::make_unique<TMetafile>();
        copy->SetWidth(width);
        copy->SetHeight(height);
        {
            TMetafileCanvas canvas(*copy);
            canvas.Handle().SetTextMeasurer(FMeasurer.get());
            metafile.Draw(canvas.Handle(), {0, 0, width, height});
        }
        source = copy.get();
    }

    const std::size_t firstImage = FImages.size();
    TzpMetafileProcessor processor(host, *FMeasurer);
    processor.Process(*source, top + FBody.Top, left + FBody.Left);
    // Images made for a page's own items go with the page.
    TzpPageItem* page = CurrentPageItem();
    // The page claims these images only while drawing into its own lists. Images made for a band
    // stay, because the band is output on every page.
    if (page != nullptr && FCurrentLists == page)
        for (std::size_t i = firstImage; i < FImages.size(); ++i) page->OwnedImages.push_back(static_cast<int>(i));
}

void TzpCustomDocumentEngine::SortTextItems(TzpItemList& list) {
    // Sorting needs FSortText and at least two items. Items that are not text get key 0, so they
    // sort ahead of text at positive coordinates.
    if (!FSortText || list.size() < 2) return;
    const auto key = [](const std::unique_ptr<TzpDocumentItem>& item, bool x) {
        const auto* text = dynamic_cast<const TzpTextItem*>(item.get());
        return text == nullptr ? 0.0 : x ? text->X : text->Y;
    };
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return key(a, false) < key(b, false); });
    // Items of one row (y within the tolerance of the row's first) by x.
    auto row = list.begin();
    while (row != list.end()) {
        const double top = key(*row, false);
        auto end = row;
        while (end != list.end() && key(*end, false) - top <= FSortTolerance) ++end;
        std::stable_sort(row, end, [&](const auto& a, const auto& b) { return key(a, true) < key(b, true); });
        row = end;
    }
}

void TzpCustomDocumentEngine::OpenOutputFile(const std::string& path) {
    ShellOpen(path);
}

void TzpCustomDocumentEngine::SaveOutputFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    bool written = false;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out.is_open()) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // Flushing before good() makes a failed write show up here rather than at close; a
            // partly written file is deleted.
            out.flush();
            written = out.good();
            if (!written) {
                out.close();
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            }
        }
    }
    if (written) {
        FOutputFiles.push_back(path);
        return;
    }
    // The status is set before CloseDocument, which leaves it alone, so callers see esFileError. A
    // file that could not even be opened takes this path too.
    FStatus = esFileError;
    for (const std::string& file : FOutputFiles) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    FOutputFiles.clear();
    // Closing here makes FDocOpen false, so the catch blocks of EndDoc and NewPage do not close
    // the document a second time.
    CloseDocument();
    throw EFileCreateError();
}

void TzpCustomDocumentEngine::AppendToUserStream(std::span<const std::uint8_t> bytes) {
    // OpenDocument does not clear the stream, so bytes from successive documents accumulate until
    // ClearUserStream.
    FUserStream.insert(FUserStream.end(), bytes.begin(), bytes.end());
}

}  // namespace tolvane
