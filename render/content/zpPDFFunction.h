// PDF functions: sampled (type 0), exponential (type 2), stitching (type 3)
// and PostScript calculator (type 4). Shadings evaluate them for colours,
// Separation and DeviceN spaces for their tint transforms.
//
// A function is loaded once from its dictionary or stream and then
// evaluated many times (once per pixel or per table entry), so loading does
// all checking: inputs are clipped to /Domain, outputs to /Range when it is
// given, and evaluation never fails. Loading is lenient about values of the
// wrong kind (defaults apply) and gives no function for a dictionary it
// cannot use; the limits against hostile input (sample table size, nesting,
// calculator program size and stack) raise ELimitExceeded.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "pdf/zpMemoryStream.h"
#include "pdf/zpPDFObjectStore.h"
#include "pdf/zpPDFObjects.h"

namespace tolvane {

class TzpColorManagement;

// What loading reads through: the store for references, and the decoder of
// stream data (the document's, or a test's).
struct TzpFunctionSource {
    const TzpPDFObjectStore* Store = nullptr;
    std::function<Bytes(const TzpPDFStreamObject&)> Decode;
    // Colour spaces loaded through this source convert through its ICC
    // profiles and CMYK profile; none: by the device formulas.
    TzpColorManagement* Colors = nullptr;
};

class TzpPDFFunction {
public:
    virtual ~TzpPDFFunction() = default;
    int Inputs() const { return static_cast<int>(FDomain.size() / 2); }
    int Outputs() const { return FOutputs; }
    // in holds Inputs() values, out room for Outputs().
    void Evaluate(std::span<const double> in, std::span<double> out) const;

protected:
    // in: clipped to the domain; out: Outputs() values, clipped afterwards.
    virtual void Compute(const double* in, double* out) const = 0;

    std::vector<double> FDomain;  // two per input
    std::vector<double> FRange;   // two per output, or empty
    int FOutputs = 0;

    friend std::unique_ptr<TzpPDFFunction> LoadPDFFunction(const TzpFunctionSource&, const TzpPDFObject*, int);
};

// The function an object describes (a dictionary or stream, through
// references), or null when it is not a usable function. depth counts the
// functions it is nested in (stitching functions hold others).
std::unique_ptr<TzpPDFFunction> LoadPDFFunction(const TzpFunctionSource& source, const TzpPDFObject* object,
                                                int depth = 0);

// Several functions of one input and one output each, evaluated side by
// side as one function of as many outputs (a shading's /Function array);
// null unless every element loads.
std::unique_ptr<TzpPDFFunction> LoadPDFFunctionArray(const TzpFunctionSource& source, const TzpPDFArrayObject& array);

// ---- Type 4: the calculator program ----
// A compiled PostScript calculator program: braces checked, operators
// looked up, if / ifelse turned into jumps. Null for a program that does
// not parse; ELimitExceeded for one beyond the size or nesting limits.
class TzpCalculatorProgram;
std::shared_ptr<const TzpCalculatorProgram> CompileCalculator(std::string_view text);
// Runs the program on the inputs; the outputs are the values left on the
// stack, the last one topmost. False when the program fails on these inputs
// (stack underflow or overflow, a wrong kind of operand); out is then zero.
bool RunCalculator(const TzpCalculatorProgram& program, std::span<const double> in, std::span<double> out);

}  // namespace tolvane
