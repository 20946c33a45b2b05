// Image XObjects: the dictionary, the filter chain, the samples or the JPEG
// data, and the masks.
#include "render/images/zpPDFImage.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/zpPDFExceptions.h"
#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpPDFObjects.h"
#include "pdf/zpPDFValues.h"
#include "platform/vcl/zpJPEGCodec.h"
#include "render/images/zpImageFilters.h"
#include "render/images/zpImageMasks.h"
#include "render/images/zpJpxDecode.h"
#include "render/content/zpColorManagement.h"

namespace tolvane {

namespace {

namespace pv = pdfvalues;

// Resolves an array to numbers, reading at most 2 × kMaxImageComponents items, so later items are
// ignored. Any item that is not a number empties the result, and so does a non-array; callers then
// fall back to the default /Decode.
std::vector<double> NumbersOf(const TzpPDFObject* object, const TzpImageContext& context) {
    std::vector<double> out;
    const auto* array = pv::ArrayOf(context.Store, object);
    if (!array) return out;
    for (int i = 0; i < array->Count() && i < 2 * kMaxImageComponents; ++i) {
        const auto v = pv::NumberOf(context.Store, array->Item(i));
        if (!v) return {};
        out.push_back(*v);
    }
    return out;
}

// An item that carries only a problem, with no bitmap or JPEG data.
TzpPDFImageItem Failed(std::string problem) {
    TzpPDFImageItem item;
    item.Problem = std::move(problem);
    return item;
}

// The component count that fits the data best when /ColorSpace is missing.
TzpImageColorSpace GuessColorSpace(std::size_t dataSize, int width, int height, int bpc, const TzpImageContext& context) {
    // Tries RGB, then Gray, then the four-component device space, and keeps the one whose expected
    // size (row bytes × height) is nearest to the data size. A 10 × 10 image at 8 bits with 300
    // bytes gives RGB, and with 100 bytes gives Gray. The strict comparison settles ties in that
    // order. RGB is returned when no candidate has a valid row size.
    TzpImageColorSpace best = TzpImageColorSpace::RGB();
    std::uint64_t bestDistance = UINT64_MAX;
    for (const TzpImageColorSpace& cs :
         {TzpImageColorSpace::RGB(), TzpImageColorSpace::Gray(), DeviceImageSpace(4, context)}) {
        const auto rowBytes = ImageRowBytes(width, cs.Components, bpc);
        if (!rowBytes) continue;
        const std::uint64_t needed = *rowBytes * static_cast<std::uint64_t>(height);
        const std::uint64_t distance = needed > dataSize ? needed - dataSize : dataSize - needed;
        if (distance < bestDistance) best = cs, bestDistance = distance;
    }
    return best;
}

bool IsDefaultDecode(const std::vector<double>& decode, const TzpImageColorSpace& cs, int bpc) {
    if (decode.empty()) return true;
    const std::vector<double> standard = DefaultDecode(cs, bpc);
    // A too-short /Decode counts as default because TzpSampleConverter then uses the defaults.
    // Numbers beyond the standard length are not compared.
    if (decode.size() < standard.size()) return true;  // too short: ignored
    for (std::size_t i = 0; i < standard.size(); ++i)
        if (decode[i] != standard[i]) return false;
    return true;
}

class TImageDecoder {
public:
    TImageDecoder(const TzpPDFDictObject& dict, std::span<const std::uint8_t> data, const TzpImageContext& context,
                  bool isMask)
        : FDict(dict), FData(data), FContext(context), FIsMask(isMask) {}

    TzpPDFImageItem Run() {
        const auto width = pv::NumberOf(FContext.Store, Lookup("/Width"));
        const auto height = pv::NumberOf(FContext.Store, Lookup("/Height"));
        // The range check comes before the casts to int so they stay in range; NaN fails every
        // comparison. A fractional size is truncated: 1.7 becomes 1.
        if (!width || !height || !(*width >= 1 && *height >= 1 && *width < 1e9 && *height < 1e9))
            return Failed("image without a valid /Width and /Height");
        FWidth = static_cast<int>(*width);
        FHeight = static_cast<int>(*height);
        // The product is formed in 64 bits so two large sizes cannot overflow int.
        if (static_cast<std::int64_t>(FWidth) * FHeight > kMaxImagePixels)
            return Failed(LimitMessage("image pixels", kMaxImagePixels));

        FStencil = pv::BooleanOf(FContext.Store, Lookup("/ImageMask")).value_or(false);
        const auto bpc = pv::NumberOf(FContext.Store, Lookup("/BitsPerComponent"));
        if (!bpc)
            FBpc = FStencil ? 1 : 8;
        else
            FBpc = *bpc >= 0 && *bpc <= 64 ? static_cast<int>(*bpc) : -1;  // refused below unless JPEG data
        FDecode = NumbersOf(Lookup("/Decode"), FContext);

        TzpImageData data;
        try {
            data = DecodeImageFilters(FData, Lookup("/Filter"), Lookup("/DecodeParms"), FContext.Store, FWidth,
                                      FHeight, FContext.MaxStreamSize);
        } catch (const EUnsupportedImageError& e) {
            return Lost(e.what());  // a JBIG2 codec error
        } catch (const Exception& e) {
            return Failed(std::string("image data: ") + e.what());
        }
        if (data.Encoding == TzpImageEncoding::Unsupported) return Failed(data.Problem);

        TzpPDFImageItem item;
        item.Width = FWidth;
        item.Height = FHeight;
        item.Interpolate = pv::BooleanOf(FContext.Store, Lookup("/Interpolate")).value_or(false);
        // A false return leaves the reason in item.Problem, and the item is returned as it is.
        if (data.Encoding == TzpImageEncoding::Jpeg) {
            if (!FromJpeg(std::move(data.Data), item)) return item;
        } else if (data.Encoding == TzpImageEncoding::Jpx) {
            try {
                if (!FromJpx(data.Data, item)) return item;
            } catch (const EUnsupportedImageError& e) {
                return Lost(e.what());
            } catch (const ELimitExceeded& e) {
                return Lost(std::string("JPEG 2000 data: ") + e.what());
            }
        } else if (!FromSamples(data.Data, item)) {
            return item;
        }
        // Masks apply only to a top-level, non-stencil, decoded bitmap. JPEG data passed through
        // (ikJpeg) is only chosen when no mask stream is present.
        if (!FIsMask && !FStencil && item.Kind == TzpImageKind::ikDecoded) ApplyMasks(data, item);
        return item;
    }

private:
    TzpPDFObject* Lookup(std::string_view key) const { return FDict.Lookup(key); }

    // An image its codec could not decode: told as a warning, then lost.
    TzpPDFImageItem Lost(const std::string& problem) const {
        // Warn is optional; without it the problem is only recorded in the item.
        if (FContext.Warn) FContext.Warn("Image not drawn: " + problem);
        return Failed(problem);
    }

    // JPEG 2000 data: colours from /ColorSpace when it has the data's
    // number of components, else from the data (its ICC profile, its
    // colour space, its number of components); /Decode applied; the alpha
    // channel as a soft mask when /SMaskInData asks for it and there is no
    // /SMask.
    bool FromJpx(const Bytes& data, TzpPDFImageItem& item) {
        TzpJpxImage jpx = DecodeJpx(data);
        if (FStencil) {
            if (jpx.Components < 1) return false;
            Bytes first(static_cast<std::size_t>(jpx.Width) * static_cast<std::size_t>(jpx.Height));
            // A stencil takes the first component of each pixel, at 8 bits.
            for (std::size_t i = 0; i < first.size(); ++i) first[i] = jpx.Samples[i * static_cast<std::size_t>(jpx.Components)];
            item.Bitmap = BuildStencilMask(first, jpx.Width, jpx.Height, 8, FDecode);
            item.Stencil = true;
        } else {
            std::optional<TzpImageColorSpace> cs;
            // A /ColorSpace that resolves to null is treated as absent.
            if (TzpPDFObject* value = Lookup("/ColorSpace"); value && !pv::Resolve(FContext.Store, value)->IsNull())
                cs = ResolveImageColorSpace(value, FContext);
            // For example, /DeviceRGB over one-component data is dropped, and the data then
            // chooses its own space.
            if (cs && cs->Components != jpx.Components) cs.reset();  // the data decides
            if (!cs && !jpx.IccProfile.empty() && FContext.Colors) {
                // The ICC profile is only used when the context has a colour manager and Profile
                // returns a transform for it.
                if (auto transform = FContext.Colors->Profile(jpx.IccProfile, jpx.Components)) {
                    cs = DeviceImageSpace(jpx.Components, FContext);
                    cs->Converter = ManagedColorConverter(std::move(transform));
                }
            }
            if (!cs) {
                if (jpx.Components != 1 && jpx.Components != 3 && jpx.Components != 4) {
                    item.Problem = "JPEG 2000 data with " + std::to_string(jpx.Components) + " colour components";
                    return false;
                }
                cs = DeviceImageSpace(jpx.Components, FContext);
            }
            FComponents = cs->Components;
            item.Bitmap = BuildBitmap(jpx.Samples, jpx.Width, jpx.Height, 8, *cs, FDecode);
            // Any positive /SMaskInData value applies the alpha channel; a /SMask entry takes
            // precedence and is applied later by ApplyMasks.
            const bool smaskInData = pv::NumberOf(FContext.Store, Lookup("/SMaskInData")).value_or(0) > 0;
            if (!item.Bitmap.IsNull() && smaskInData && !jpx.Alpha.empty() && !Lookup("/SMask"))
                item.Bitmap = ApplyMask(item.Bitmap, BuildBitmap(jpx.Alpha, jpx.Width, jpx.Height, 8, TzpImageColorSpace::Gray()));
        }
        if (item.Bitmap.IsNull()) {
            item.Problem = "out of memory for the image";
            return false;
        }
        item.Kind = TzpImageKind::ikDecoded;
        return true;
    }

    // The colour space for samples; nullopt (and the item's problem set) when unusable.
    std::optional<TzpImageColorSpace> ColorSpace(std::size_t dataSize, TzpPDFImageItem& item) {
        TzpPDFObject* value = Lookup("/ColorSpace");
        const TzpPDFObject* resolved = pv::Resolve(FContext.Store, value);
        // A missing or null /ColorSpace is guessed from the data size.
        if (!value || (resolved && resolved->IsNull()))
            return GuessColorSpace(dataSize, FWidth, FHeight, ValidBitsPerComponent(FBpc) ? FBpc : 8, FContext);
        std::string problem;
        auto cs = ResolveImageColorSpace(value, FContext, &problem);
        if (!cs) item.Problem = problem;
        return cs;
    }

    bool FromSamples(const Bytes& samples, TzpPDFImageItem& item) {
        if (!ValidBitsPerComponent(FBpc)) {
            item.Problem = "image with " + std::to_string(FBpc) + " bits per component";
            return false;
        }
        if (FStencil) {
            item.Bitmap = BuildStencilMask(samples, FWidth, FHeight, FBpc, FDecode);
            item.Stencil = true;
        } else {
            const auto cs = ColorSpace(samples.size(), item);
            if (!cs) return false;
            FComponents = cs->Components;
            // Checked here so that sizes BuildBitmap refuses are reported as rows too wide and not
            // as out of memory.
            if (!ImageRowBytes(FWidth, cs->Components, FBpc)) {
                item.Problem = "image rows too wide";
                return false;
            }
            item.Bitmap = BuildBitmap(samples, FWidth, FHeight, FBpc, *cs, FDecode);
        }
        if (item.Bitmap.IsNull()) {
            item.Problem = "out of memory for the image";
            return false;
        }
        item.Kind = TzpImageKind::ikDecoded;
        return true;
    }

    bool FromJpeg(Bytes jpeg, TzpPDFImageItem& item) {
        TzpJpegInfo info;
        if (!ReadJpegInfo(jpeg, info)) {
            item.Problem = "damaged JPEG data";
            return false;
        }
        // The limit uses the JPEG's own size from its header, which can differ from /Width and
        // /Height.
        if (static_cast<std::int64_t>(info.Width) * info.Height > kMaxImagePixels) {
            item.Problem = LimitMessage("image pixels", kMaxImagePixels);
            return false;
        }
        std::optional<TzpImageColorSpace> cs;
        if (Lookup("/ColorSpace")) cs = ResolveImageColorSpace(Lookup("/ColorSpace"), FContext);
        if (cs && cs->Components != info.Components) cs.reset();  // the data decides
        // Gray and RGB data that needs nothing changed is kept for the surface
        // to load. CMYK data is always decoded here: its values are used as
        // stored (whatever an Adobe marker says, /Decode inverts them) and
        // converted as every CMYK colour is.
        const bool masked = !FIsMask && (Lookup("/SMask") || pv::StreamOf(FContext.Store, Lookup("/Mask")));
        const bool plainSpace = !cs || ((cs->Family == TzpImageColorFamily::Gray || cs->Family == TzpImageColorFamily::RGB) &&
                                        !cs->Converter && IsDefaultDecode(FDecode, *cs, 8));
        // Passthrough requires one- or three-component data, no stencil, no mask stream and a
        // plain space with the default /Decode.
        if (!FStencil && !masked && (info.Components == 1 || info.Components == 3) && plainSpace) {
            item.Jpeg = std::move(jpeg);
            item.Kind = TzpImageKind::ikJpeg;
            return true;
        }
        TzpJpegSamples samples;
        if (!DecodeJpegSamples(jpeg, samples)) {
            item.Problem = "damaged JPEG data";
            return false;
        }
        if (FStencil) {
            if (samples.Components != 1) {
                item.Problem = "stencil mask of JPEG data with more than one component";
                return false;
            }
            item.Bitmap = BuildStencilMask(samples.Bytes, samples.Width, samples.Height, 8, FDecode);
            item.Stencil = true;
        } else {
            if (samples.Components != 1 && samples.Components != 3 && samples.Components != 4) {
                item.Problem = "JPEG data with " + std::to_string(samples.Components) + " components";
                return false;
            }
            const TzpImageColorSpace space = DeviceImageSpace(samples.Components, FContext);
            // /Decode is applied only when the dictionary's own space is used; with the device
            // space the defaults are used.
            const bool own = cs && cs->Components == samples.Components;
            item.Bitmap = BuildBitmap(samples.Bytes, samples.Width, samples.Height, 8, own ? *cs : space,
                                      own ? std::span<const double>(FDecode) : std::span<const double>());
        }
        if (item.Bitmap.IsNull()) {
            item.Problem = "out of memory for the image";
            return false;
        }
        item.Kind = TzpImageKind::ikDecoded;
        return true;
    }

    // A mask image (stencil or soft) decoded on its own; null when unusable.
    TzpRasterImage MaskImage(const TzpPDFObject* value) {
        const auto* stream = pv::StreamOf(FContext.Store, value);
        if (!stream || !stream->Dict || !stream->Data) return {};
        // The mask is decoded as a mask (isMask true), so its own /SMask and /Mask are not applied
        // to it.
        TzpPDFImageItem mask = TImageDecoder(*stream->Dict, stream->Data->Data(), FContext, true).Run();
        // JPEG data that a mask kept undecoded is decoded here, since a mask must be a bitmap.
        if (mask.Kind == TzpImageKind::ikJpeg) mask.Bitmap = DecodeJpeg(mask.Jpeg);
        return mask.Bitmap;
    }

    void ApplyMasks(const TzpImageData& data, TzpPDFImageItem& item) {
        TzpRasterImage mask;
        if (TzpPDFObject* soft = Lookup("/SMask")) {
            mask = MaskImage(soft);
        } else if (const TzpPDFObject* value = pv::Resolve(FContext.Store, Lookup("/Mask"))) {
            if (value->IsStream()) {
                mask = MaskImage(value);
            } else if (value->IsArray() && data.Encoding == TzpImageEncoding::Samples && FComponents > 0) {
                std::vector<std::int64_t> ranges;
                for (const double v : NumbersOf(value, FContext))
                    ranges.push_back(static_cast<std::int64_t>(std::floor(std::clamp(v, -1e9, 1e9))));
                mask = BuildColorKeyMask(data.Data, FWidth, FHeight, FComponents, FBpc, ranges);
            }
        }
        if (mask.IsNull()) return;
        // A mask finer than the image (a sharp stencil over a coarse colour
        // image) keeps its detail: the image's samples are enlarged to it.
        const std::int64_t maskPixels = std::int64_t{mask.Width()} * mask.Height();
        // For example, a 100 × 100 image under a 400 × 400 mask is scaled to 400 × 400 first, as
        // long as the mask stays within kMaxImagePixels.
        if (mask.Width() >= item.Bitmap.Width() && mask.Height() >= item.Bitmap.Height() &&
            maskPixels > std::int64_t{item.Bitmap.Width()} * item.Bitmap.Height() && maskPixels <= kMaxImagePixels)
            item.Bitmap = item.Bitmap.Scaled(mask.Width(), mask.Height());
        item.Bitmap = ApplyMask(item.Bitmap, mask);
    }

    // A reference, so the dictionary must outlive the decoder, as must the data and the context.
    const TzpPDFDictObject& FDict;
    std::span<const std::uint8_t> FData;
    const TzpImageContext& FContext;
    const bool FIsMask;
    int FWidth = 0;
    int FHeight = 0;
    int FBpc = 8;
    // Set by FromSamples and FromJpx from the colour space; it stays 0 otherwise, which turns off
    // colour-key masks.
    int FComponents = 0;
    bool FStencil = false;
    std::vector<double> FDecode;
};

}  // namespace

TzpPDFImageItem DecodeImageXObject(const TzpPDFStreamObject& image, const TzpImageContext& context,
                                   const std::string& name) {
    if (!image.Dict) return Failed("image without a dictionary");
    try {
        // Inside the try because resolving /Subtype can raise.
        if (pv::NameOf(context.Store, image.Dict->Lookup("/Subtype")) != "/Image") return Failed("not an image XObject");
    } catch (const Exception& e) {
        return Failed(std::string("image: ") + e.what());
    }
    const std::span<const std::uint8_t> data =
        image.Data ? std::span<const std::uint8_t>(image.Data->Data()) : std::span<const std::uint8_t>();
    TzpPDFImageItem item = DecodeImageDict(*image.Dict, data, context);
    // The name is attached only to an item that has a graphic.
    if (item.HasGraphic()) item.Name = name;
    return item;
}

TzpPDFImageItem DecodeImageDict(const TzpPDFDictObject& dict, std::span<const std::uint8_t> data,
                                const TzpImageContext& context) {
    // Resolution raises on reference loops and the like: the image is lost,
    // the page goes on.
    try {
        // Each call builds a fresh decoder, since the decoder keeps per-image state.
        return TImageDecoder(dict, data, context, false).Run();
    } catch (const Exception& e) {
        return Failed(std::string("image: ") + e.what());
    }
}

}  // namespace tolvane
