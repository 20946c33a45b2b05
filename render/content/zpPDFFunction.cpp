// Loading and evaluating functions of types 0, 2 and 3 (type 4's program
// is in zpPDFFunctionCalc.cpp).
#include "render/content/zpPDFFunction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"

namespace tolvane {

namespace {

using pdfvalues::ArrayOf;
using pdfvalues::NumberOf;

// The numbers of an array (non-numbers read as 0); empty without an array.
std::vector<double> Numbers(const TzpPDFObjectStore* store, const TzpPDFObject* object) {
    // Gives an empty vector, not defaults, when the entry is missing or is not an array; callers
    // test the size to decide whether to apply their own defaults.
    std::vector<double> out;
    if (const TzpPDFArrayObject* array = ArrayOf(store, object)) {
        out.reserve(static_cast<std::size_t>(array->Count()));
        for (int i = 0; i < array->Count(); ++i) out.push_back(NumberOf(store, array->Item(i)).value_or(0));
    }
    return out;
}

// Linear interpolation of x from [x0, x1] onto [y0, y1].
double Interpolate(double x, double x0, double x1, double y0, double y1) {
    // A zero-width source interval maps every x to y0, which avoids a division by zero. Example: x
    // 0.5 on [0, 1] onto [10, 20] gives 15.
    return x1 == x0 ? y0 : y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// ---- type 0 ----
class TzpSampledFunction final : public TzpPDFFunction {
public:
    bool Load(const TzpFunctionSource& source, const TzpPDFStreamObject& stream);

private:
    void Compute(const double* in, double* out) const override;

    std::vector<int> FSize;
    std::vector<double> FEncode, FDecode;
    std::vector<float> FSamples;  // decoded, FOutputs per sample point, first input fastest
};

bool TzpSampledFunction::Load(const TzpFunctionSource& source, const TzpPDFStreamObject& stream) {
    const TzpPDFObjectStore* store = source.Store;
    const TzpPDFDictObject& dict = *stream.Dict;
    // Inputs comes from FDomain, which LoadPDFFunction fills through prepare before it calls Load.
    const int m = Inputs();
    // The bound matters because Compute uses fixed arrays of kMaxSampledInputs entries and visits
    // 2^m corners.
    if (m > kMaxSampledInputs) throw ELimitExceeded(LimitMessage("inputs of a sampled function", kMaxSampledInputs));
    const std::vector<double> size = Numbers(store, dict.Lookup("/Size"));
    const auto bits = pdfvalues::IntegerOf(store, dict.Lookup("/BitsPerSample")).value_or(0);
    static constexpr int kBits[] = {1, 2, 4, 8, 12, 16, 24, 32};
    // FOutputs comes from the /Range count. /Size needs at least one entry per input, and extra
    // entries are ignored.
    if (FOutputs <= 0 || static_cast<int>(size.size()) < m || std::ranges::find(kBits, bits) == std::end(kBits))
        return false;
    std::int64_t count = FOutputs;
    for (int i = 0; i < m; ++i) {
        // Written as a negated test so that NaN sizes, which compare false, are rejected as well.
        if (!(size[static_cast<std::size_t>(i)] >= 1)) return false;
        // The 1e12 cap keeps the double-to-integer conversion in range. Fractional sizes truncate,
        // so 2.7 counts as 2. Example: 3 outputs with sizes 2 and 4 give 24 sample values.
        count *= static_cast<std::int64_t>(std::min(size[static_cast<std::size_t>(i)], 1e12));
        if (count > kMaxFunctionSamples)
            throw ELimitExceeded(LimitMessage("values of a sampled function", kMaxFunctionSamples));
        FSize.push_back(static_cast<int>(size[static_cast<std::size_t>(i)]));
    }
    FEncode = Numbers(store, dict.Lookup("/Encode"));
    // The default Encode maps each domain onto the full sample grid: a size of 5 gives [0 4].
    if (static_cast<int>(FEncode.size()) < 2 * m) {
        FEncode.clear();
        for (int s : FSize) FEncode.insert(FEncode.end(), {0.0, static_cast<double>(s - 1)});
    }
    FDecode = Numbers(store, dict.Lookup("/Decode"));
    // Decode falls back to Range, which LoadPDFFunction requires to be non-empty for type 0.
    if (static_cast<int>(FDecode.size()) < 2 * FOutputs) FDecode = FRange;

    // Samples packed high bit first, rows not padded; missing ones are 0.
    const Bytes data = source.Decode ? source.Decode(stream) : Bytes{};
    // Example: 8 bits gives 255, and each raw value is mapped from [0, 255] onto its output's
    // Decode pair.
    const double maxValue = std::ldexp(1.0, static_cast<int>(bits)) - 1;
    FSamples.resize(static_cast<std::size_t>(count));
    std::uint64_t bitPos = 0;
    // Samples are read as one continuous bit stream, with sample k starting at bit k*bits. With 4
    // bits, sample 3 starts at bit 12, which is the low nibble of byte 1.
    for (std::size_t k = 0; k < FSamples.size(); ++k, bitPos += static_cast<std::uint64_t>(bits)) {
        std::uint64_t value = 0;
        for (int b = 0; b < bits; ++b) {
            const std::uint64_t at = bitPos + static_cast<std::uint64_t>(b);
            const std::size_t byte = static_cast<std::size_t>(at / 8);
            const int bit = byte < data.size() ? (data[byte] >> (7 - at % 8)) & 1 : 0;
            value = (value << 1) | static_cast<std::uint64_t>(bit);
        }
        // The outputs of one sample point sit next to each other, so k modulo the output count
        // selects the Decode pair.
        const std::size_t j = k % static_cast<std::size_t>(FOutputs);
        FSamples[k] = static_cast<float>(
            Interpolate(static_cast<double>(value), 0, maxValue, FDecode[2 * j], FDecode[2 * j + 1]));
    }
    return true;
}

// Multilinear interpolation between the 2^m samples around the point.
void TzpSampledFunction::Compute(const double* in, double* out) const {
    const int m = Inputs(), n = FOutputs;
    int base[kMaxSampledInputs]{};
    double frac[kMaxSampledInputs]{};
    std::int64_t stride[kMaxSampledInputs]{};
    std::int64_t step = n;
    for (int i = 0; i < m; ++i) {
        const auto si = static_cast<std::size_t>(i);
        // The input, already clipped to the domain by Evaluate, goes through Encode and is then
        // clamped onto the sample grid.
        double e = Interpolate(in[i], FDomain[2 * si], FDomain[2 * si + 1], FEncode[2 * si], FEncode[2 * si + 1]);
        e = std::clamp(e, 0.0, static_cast<double>(FSize[si] - 1));
        // base is capped at Size-2 so that base+1 is always a valid sample. Example: size 4 and e
        // 3 give base 2 and frac 1, so the result is sample 3.
        base[i] = std::min(static_cast<int>(e), std::max(FSize[si] - 2, 0));
        // A dimension with a single sample gets frac 0, so all weight goes to corners whose bit
        // for it is low.
        frac[i] = FSize[si] > 1 ? e - base[i] : 0;
        // With the first input varying fastest, the stride of input i is the output count times
        // the sizes of the earlier inputs. Example: 3 outputs with sizes 4 and 5 give strides 3
        // and 12.
        stride[i] = step;
        step *= FSize[si];
    }
    for (int j = 0; j < n; ++j) out[j] = 0;
    // Each corner picks base or base+1 for every input, and its weight is the product of frac or
    // 1-frac along each input.
    for (int corner = 0; corner < (1 << m); ++corner) {
        double weight = 1;
        std::int64_t index = 0;
        for (int i = 0; i < m; ++i) {
            const bool high = (corner >> i) & 1;
            weight *= high ? frac[i] : 1 - frac[i];
            index += (base[i] + (high && FSize[static_cast<std::size_t>(i)] > 1 ? 1 : 0)) * stride[i];
        }
        // Corners with zero weight are skipped, so their samples are never read.
        if (weight == 0) continue;
        for (int j = 0; j < n; ++j) out[j] += weight * FSamples[static_cast<std::size_t>(index + j)];
    }
}

// ---- type 2 ----
class TzpExponentialFunction final : public TzpPDFFunction {
public:
    bool Load(const TzpPDFObjectStore* store, const TzpPDFDictObject& dict) {
        FC0 = Numbers(store, dict.Lookup("/C0"));
        FC1 = Numbers(store, dict.Lookup("/C1"));
        // Missing C0 or C1 default to 0 and 1, giving a single output; the two must then have
        // equal lengths, and the function must have exactly one input.
        if (FC0.empty()) FC0 = {0.0};
        if (FC1.empty()) FC1 = {1.0};
        if (FC0.size() != FC1.size() || Inputs() != 1) return false;
        FN = NumberOf(store, dict.Lookup("/N")).value_or(1);
        // The output count comes from C0 and replaces the count that prepare took from /Range.
        FOutputs = static_cast<int>(FC0.size());
        return true;
    }

private:
    void Compute(const double* in, double* out) const override {
        // N of 1 skips pow. A non-finite power, such as 0 raised to -1, becomes 0, which yields
        // C0. Example: C0 0, C1 10, N 2 and x 0.5 give 2.5.
        const double x = FN == 1 ? in[0] : std::pow(in[0], FN);
        const double p = std::isfinite(x) ? x : 0;
        for (std::size_t j = 0; j < FC0.size(); ++j) out[j] = FC0[j] + p * (FC1[j] - FC0[j]);
    }
    std::vector<double> FC0, FC1;
    double FN = 1;
};

// ---- type 3 ----
class TzpStitchingFunction final : public TzpPDFFunction {
public:
    bool Load(const TzpFunctionSource& source, const TzpPDFDictObject& dict, int depth) {
        const TzpPDFObjectStore* store = source.Store;
        const TzpPDFArrayObject* functions = ArrayOf(store, dict.Lookup("/Functions"));
        if (!functions || functions->Count() == 0 || Inputs() != 1) return false;
        for (int i = 0; i < functions->Count(); ++i) {
            // Passing depth+1 makes nested stitching functions reach kMaxFunctionDepth.
            auto f = LoadPDFFunction(source, functions->Item(i), depth + 1);
            if (!f || f->Inputs() != 1 || (i > 0 && f->Outputs() != FParts[0]->Outputs())) return false;
            FParts.push_back(std::move(f));
        }
        // The output count comes from the parts, not from /Range.
        FOutputs = FParts[0]->Outputs();
        FBounds = Numbers(store, dict.Lookup("/Bounds"));
        FEncode = Numbers(store, dict.Lookup("/Encode"));
        // k parts need exactly k-1 bounds and at least 2k Encode values.
        return FBounds.size() + 1 == FParts.size() && FEncode.size() >= 2 * FParts.size();
    }

private:
    void Compute(const double* in, double* out) const override {
        const double x = in[0];
        std::size_t k = 0;
        while (k < FBounds.size() && x >= FBounds[k]) ++k;
        const double lo = k == 0 ? FDomain[0] : FBounds[k - 1];
        const double hi = k == FBounds.size() ? FDomain[1] : FBounds[k];
        // The part's subinterval is mapped through its Encode pair, and the part's own Evaluate
        // clips the result again to its domain.
        const double e = Interpolate(x, lo, hi, FEncode[2 * k], FEncode[2 * k + 1]);
        FParts[k]->Evaluate(std::span<const double>(&e, 1), std::span<double>(out, static_cast<std::size_t>(FOutputs)));
    }
    std::vector<std::unique_ptr<TzpPDFFunction>> FParts;
    std::vector<double> FBounds, FEncode;
};

// ---- type 4 ----
class TzpCalculatorFunction final : public TzpPDFFunction {
public:
    bool Load(const TzpFunctionSource& source, const TzpPDFStreamObject& stream) {
        // /Range is required because it is the only source of the output count.
        if (FRange.empty()) return false;
        FOutputs = static_cast<int>(FRange.size() / 2);
        const Bytes data = source.Decode ? source.Decode(stream) : Bytes{};
        // The bytes are read as program text. Empty data has no opening brace, so compiling fails
        // and Load returns false.
        FProgram = CompileCalculator(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        return FProgram != nullptr;
    }

private:
    void Compute(const double* in, double* out) const override {
        // The success flag is not checked, because on failure RunCalculator zeroes the outputs and
        // Evaluate then clips them into Range.
        RunCalculator(*FProgram, std::span<const double>(in, static_cast<std::size_t>(Inputs())),
                      std::span<double>(out, static_cast<std::size_t>(FOutputs)));
    }
    std::shared_ptr<const TzpCalculatorProgram> FProgram;
};

// Side by side: one output from each function.
class TzpFunctionArray final : public TzpPDFFunction {
public:
    explicit TzpFunctionArray(std::vector<std::unique_ptr<TzpPDFFunction>> parts) : FParts(std::move(parts)) {
        // With an infinite domain the array clips nothing itself; each part clips to its own
        // domain.
        FDomain = {-HUGE_VAL, HUGE_VAL};
        FOutputs = static_cast<int>(FParts.size());
    }

private:
    void Compute(const double* in, double* out) const override {
        // Every part receives the same single input, and part j writes out[j].
        for (std::size_t j = 0; j < FParts.size(); ++j) FParts[j]->Evaluate({in, 1}, {out + j, 1});
    }
    std::vector<std::unique_ptr<TzpPDFFunction>> FParts;
};

}  // namespace

void TzpPDFFunction::Evaluate(std::span<const double> in, std::span<double> out) const {
    // m is also bounded by the buffer size; inputs past the domain pairs stay 0.
    double clipped[kMaxSampledInputs > 32 ? kMaxSampledInputs : 32]{};
    const std::size_t m = std::min<std::size_t>({in.size(), FDomain.size() / 2, std::size(clipped)});
    for (std::size_t i = 0; i < m; ++i) {
        // A NaN or infinite input is replaced by the first domain bound. Taking min and max of the
        // pair also handles reversed bounds.
        const double v = std::isfinite(in[i]) ? in[i] : FDomain[2 * i];
        clipped[i] = std::clamp(v, std::min(FDomain[2 * i], FDomain[2 * i + 1]),
                                std::max(FDomain[2 * i], FDomain[2 * i + 1]));
    }
    double result[64]{};
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(FOutputs), std::size(result));
    Compute(clipped, result);
    for (std::size_t j = 0; j < out.size(); ++j) {
        // Outputs past n, and non-finite results, become 0. Each output is clipped when its Range
        // pair exists, and an upper bound below the lower one is raised to it. Example: range [0
        // 1] turns a result of 1.4 into 1.
        double v = j < n && std::isfinite(result[j]) ? result[j] : 0;
        if (2 * j + 1 < FRange.size()) v = std::clamp(v, FRange[2 * j], std::max(FRange[2 * j], FRange[2 * j + 1]));
        out[j] = v;
    }
}

std::unique_ptr<TzpPDFFunction> LoadPDFFunction(const TzpFunctionSource& source, const TzpPDFObject* object,
                                                int depth) {
    // The depth is checked before anything is resolved, so deep nesting fails early.
    if (depth > kMaxFunctionDepth) throw ELimitExceeded(LimitMessage("functions nested", kMaxFunctionDepth));
    const TzpPDFObjectStore* store = source.Store;
    const TzpPDFObject* resolved = pdfvalues::Resolve(store, object);
    const auto* stream = Cast<TzpPDFStreamObject>(resolved);
    // A stream's entries live in its dictionary; types 2 and 3 may also be plain dictionaries.
    const TzpPDFDictObject* dict = stream ? stream->Dict.get() : Cast<TzpPDFDictObject>(resolved);
    if (!dict) return nullptr;
    std::vector<double> domain = Numbers(store, dict->Lookup("/Domain"));
    std::vector<double> range = Numbers(store, dict->Lookup("/Range"));
    // The domain must be in pairs, from 1 to 32 inputs, and the range in pairs of at most 64
    // outputs.
    if (domain.size() < 2 || domain.size() % 2 != 0 || domain.size() > 64 || range.size() % 2 != 0 ||
        range.size() > 2 * 64)
        return nullptr;

    const auto type = pdfvalues::IntegerOf(store, dict->Lookup("/FunctionType"));
    std::unique_ptr<TzpPDFFunction> function;
    // prepare runs before each Load, so Load can see Inputs, FRange and FOutputs.
    const auto prepare = [&](TzpPDFFunction& f) {
        f.FDomain = domain;
        f.FRange = range;
        f.FOutputs = static_cast<int>(range.size() / 2);
    };
    bool ok = false;
    switch (type.value_or(-1)) {
        case 0: {
            if (!stream) return nullptr;
            auto f = std::make_unique<TzpSampledFunction>();
            prepare(*f);
            ok = !range.empty() && f->Load(source, *stream);
            function = std::move(f);
            break;
        }
        case 2: {
            auto f = std::make_unique<TzpExponentialFunction>();
            prepare(*f);
            ok = f->Load(store, *dict);
            function = std::move(f);
            break;
        }
        case 3: {
            auto f = std::make_unique<TzpStitchingFunction>();
            prepare(*f);
            ok = f->Load(source, *dict, depth);
            function = std::move(f);
            break;
        }
        case 4: {
            if (!stream) return nullptr;
            auto f = std::make_unique<TzpCalculatorFunction>();
            prepare(*f);
            ok = f->Load(source, *stream);
            function = std::move(f);
            break;
        }
        default: return nullptr;
    }
    // A function that fails its Load is discarded here.
    return ok ? std::move(function) : nullptr;
}

std::unique_ptr<TzpPDFFunction> LoadPDFFunctionArray(const TzpFunctionSource& source, const TzpPDFArrayObject& array) {
    std::vector<std::unique_ptr<TzpPDFFunction>> parts;
    // At most 32 parts are accepted, and each must have one input and one output.
    if (array.Count() == 0 || array.Count() > 32) return nullptr;
    for (int i = 0; i < array.Count(); ++i) {
        auto f = LoadPDFFunction(source, array.Item(i), 1);
        if (!f || f->Inputs() != 1 || f->Outputs() != 1) return nullptr;
        parts.push_back(std::move(f));
    }
    return std::make_unique<TzpFunctionArray>(std::move(parts));
}

}  // namespace tolvane
