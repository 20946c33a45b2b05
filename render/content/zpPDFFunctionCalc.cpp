// The PostScript calculator of type 4 functions: a program of numbers,
// booleans and operators in braces, with if and ifelse as its only control.
// It is compiled once into a flat list whose if / ifelse are jumps, so a
// run is one pass with no recursion; the program's size and the operand
// stack are bounded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "base/zpPDFUtils.h"
#include "render/content/zpPDFFunction.h"

namespace tolvane {

namespace {

// The first three are emitted only by the compiler; every other value is reached from an operator
// name through kCalcNames.
enum class TCalcOp : std::uint8_t {
    Push, JumpIfFalse, Jump,  // compiled forms
    Abs, Add, Atan, Ceiling, Cos, Cvi, Cvr, Div, Exp, Floor, Idiv, Ln, Log, Mod, Mul, Neg, Round, Sin, Sqrt, Sub,
    Truncate, And, Or, Not, Xor, Bitshift, Eq, Ge, Gt, Le, Lt, Ne, True, False, Copy, Dup, Exch, Index, Pop, Roll,
};

struct TCalcName {
    std::string_view Name;
    TCalcOp Op;
};

// Searched linearly for each token. if and ifelse are absent because Conditional consumes them, so
// anywhere else they fail to parse as numbers and compilation fails.
constexpr TCalcName kCalcNames[] = {
    {"abs", TCalcOp::Abs}, {"add", TCalcOp::Add}, {"atan", TCalcOp::Atan}, {"ceiling", TCalcOp::Ceiling},
    {"cos", TCalcOp::Cos}, {"cvi", TCalcOp::Cvi}, {"cvr", TCalcOp::Cvr}, {"div", TCalcOp::Div},
    {"exp", TCalcOp::Exp}, {"floor", TCalcOp::Floor}, {"idiv", TCalcOp::Idiv}, {"ln", TCalcOp::Ln},
    {"log", TCalcOp::Log}, {"mod", TCalcOp::Mod}, {"mul", TCalcOp::Mul}, {"neg", TCalcOp::Neg},
    {"round", TCalcOp::Round}, {"sin", TCalcOp::Sin}, {"sqrt", TCalcOp::Sqrt}, {"sub", TCalcOp::Sub},
    {"truncate", TCalcOp::Truncate}, {"and", TCalcOp::And}, {"or", TCalcOp::Or}, {"not", TCalcOp::Not},
    {"xor", TCalcOp::Xor}, {"bitshift", TCalcOp::Bitshift}, {"eq", TCalcOp::Eq}, {"ge", TCalcOp::Ge},
    {"gt", TCalcOp::Gt}, {"le", TCalcOp::Le}, {"lt", TCalcOp::Lt}, {"ne", TCalcOp::Ne},
    {"true", TCalcOp::True}, {"false", TCalcOp::False}, {"copy", TCalcOp::Copy}, {"dup", TCalcOp::Dup},
    {"exch", TCalcOp::Exch}, {"index", TCalcOp::Index}, {"pop", TCalcOp::Pop}, {"roll", TCalcOp::Roll},
};

struct TCalcInstr {
    TCalcOp Op = TCalcOp::Push;
    double Value = 0;       // Push
    // An index into Code, which may equal Code.size() to end the run.
    std::size_t Target = 0;  // jumps
};

// A value on the stack: a number, or a boolean.
struct TCalcValue {
    double Number = 0;
    // A boolean keeps 1 or 0 in Number, so operators that ignore the flag treat it as a number.
    bool Boolean = false;
};

// Braces end a token and are returned as tokens of their own.
bool IsDelimiter(char c) { return c == '{' || c == '}' || IsPDFWhiteSpace(static_cast<unsigned char>(c)); }

}  // namespace

class TzpCalculatorProgram {
public:
    std::vector<TCalcInstr> Code;
};

namespace {

// Compiles tokens up to the matching close brace; false on a syntax error.
class TCalcCompiler {
public:
    explicit TCalcCompiler(std::string_view text) : FText(text) {}

    bool CompileProgram(TzpCalculatorProgram& program) {
        // The program must begin with an opening brace; any text after its matching close brace is
        // never read.
        if (NextToken() != "{") return false;
        return Block(program.Code, 0);
    }

private:
    std::string_view NextToken() {
        while (FPos < FText.size() && IsPDFWhiteSpace(static_cast<unsigned char>(FText[FPos]))) ++FPos;
        // An empty view signals the end of the text.
        if (FPos >= FText.size()) return {};
        if (FText[FPos] == '{' || FText[FPos] == '}') return FText.substr(FPos++, 1);
        const std::size_t start = FPos;
        while (FPos < FText.size() && !IsDelimiter(FText[FPos])) ++FPos;
        return FText.substr(start, FPos - start);
    }

    void Emit(std::vector<TCalcInstr>& code, TCalcInstr instr) {
        // Jumps count toward the limit as well, so it bounds both compile size and run length.
        if (code.size() >= kMaxCalculatorOps)
            throw ELimitExceeded(LimitMessage("operators of a calculator function", kMaxCalculatorOps));
        code.push_back(instr);
    }

    // The body of a block whose "{" was read, through its "}". A block
    // followed by another and ifelse, or by if, becomes jumps around them.
    bool Block(std::vector<TCalcInstr>& code, int depth) {
        if (depth > kMaxNestingDepth) throw ELimitExceeded(LimitMessage("nesting of a calculator function", kMaxNestingDepth));
        for (;;) {
            const std::string_view token = NextToken();
            // Reaching the end of the text inside a block is a syntax error.
            if (token.empty()) return false;
            if (token == "}") return true;
            if (token == "{") {
                if (!Conditional(code, depth)) return false;
                continue;
            }
            const auto* known = std::ranges::find(kCalcNames, token, &TCalcName::Name);
            if (known != std::end(kCalcNames)) {
                Emit(code, {known->Op});
                continue;
            }
            char* end = nullptr;
            // The copy gives strtod a terminated string. The whole token must parse, so 1.5x is
            // rejected, and inf or nan parse but fail the isfinite test.
            const std::string number(token);
            const double value = std::strtod(number.c_str(), &end);
            if (end != number.c_str() + number.size() || !std::isfinite(value)) return false;
            Emit(code, {TCalcOp::Push, value});
        }
    }

    // After "{": { a } if, or { a } { b } ifelse.
    bool Conditional(std::vector<TCalcInstr>& code, int depth) {
        const std::size_t test = code.size();
        // The jump is emitted before the block body, and its target is filled in once the body's
        // end is known.
        Emit(code, {TCalcOp::JumpIfFalse});
        if (!Block(code, depth + 1)) return false;
        std::string_view token = NextToken();
        if (token == "if") {
            // Example: { 1 } if at the start compiles to JumpIfFalse targeting 2, followed by Push
            // 1.
            code[test].Target = code.size();
            return true;
        }
        if (token != "{") return false;
        const std::size_t skip = code.size();
        // This Jump ends the first block and skips the second. The false test then lands just
        // after it, at the start of the second block.
        Emit(code, {TCalcOp::Jump});
        code[test].Target = code.size();
        if (!Block(code, depth + 1)) return false;
        code[skip].Target = code.size();
        // Two blocks must be followed by ifelse, or compilation fails.
        return NextToken() == "ifelse";
    }

    std::string_view FText;
    std::size_t FPos = 0;
};

class TCalcMachine {
public:
    bool Run(const std::vector<TCalcInstr>& code);
    bool PushValue(TCalcValue v) {
        if (FSize >= kMaxCalculatorStack) return false;
        FStack[FSize++] = v;
        return true;
    }
    int Size() const { return FSize; }
    const TCalcValue& At(int i) const { return FStack[i]; }

private:
    bool PopValue(TCalcValue& v) {
        if (FSize == 0) return false;
        v = FStack[--FSize];
        return true;
    }
    bool Step(const TCalcInstr& instr);
    // A fixed array, so a run makes no allocation.
    TCalcValue FStack[kMaxCalculatorStack];
    int FSize = 0;
};

TCalcValue Num(double v) { return {v, false}; }
TCalcValue Bool(bool b) { return {b ? 1.0 : 0.0, true}; }

bool TCalcMachine::Step(const TCalcInstr& in) {
    using enum TCalcOp;
    TCalcValue a, b;
    switch (in.Op) {
        case Push: return PushValue(Num(in.Value));
        case True: return PushValue(Bool(true));
        case False: return PushValue(Bool(false));
        case Abs: case Ceiling: case Cos: case Cvi: case Cvr: case Floor: case Ln: case Log: case Neg:
        case Round: case Sin: case Sqrt: case Truncate: case Not: {
            if (!PopValue(a)) return false;
            const double x = a.Number;
            switch (in.Op) {
                case Abs: return PushValue(Num(std::fabs(x)));
                case Ceiling: return PushValue(Num(std::ceil(x)));
                // Angles are in degrees.
                case Cos: return PushValue(Num(std::cos(x * std::numbers::pi / 180)));
                case Sin: return PushValue(Num(std::sin(x * std::numbers::pi / 180)));
                case Cvi: case Truncate: return PushValue(Num(std::trunc(x)));
                case Cvr: return PushValue(Num(x));
                case Floor: return PushValue(Num(std::floor(x)));
                // ln, log and sqrt give 0 outside their domains instead of NaN.
                case Ln: return PushValue(Num(x > 0 ? std::log(x) : 0));
                case Log: return PushValue(Num(x > 0 ? std::log10(x) : 0));
                case Neg: return PushValue(Num(-x));
                // Rounds half up, so -2.5 gives -2.
                case Round: return PushValue(Num(std::floor(x + 0.5)));
                case Sqrt: return PushValue(Num(x >= 0 ? std::sqrt(x) : 0));
                default:  // Not
                    // not negates a boolean, and on a number complements the bits of its integer
                    // part.
                    if (a.Boolean) return PushValue(Bool(x == 0));
                    return PushValue(Num(static_cast<double>(~static_cast<std::int64_t>(x))));
            }
        }
        case Pop: return PopValue(a);
        case Dup: return FSize > 0 && PushValue(FStack[FSize - 1]);
        case Exch:
            if (FSize < 2) return false;
            std::swap(FStack[FSize - 1], FStack[FSize - 2]);
            return true;
        case Copy: {
            if (!PopValue(a)) return false;
            // The count is clamped before conversion; a negative count becomes -1 and is rejected.
            const int n = static_cast<int>(std::clamp(a.Number, -1.0, 1e6));
            if (n < 0 || n > FSize || FSize + n > kMaxCalculatorStack) return false;
            // Copies the top n values. Example: a b c with 2 copy gives a b c b c.
            for (int i = 0; i < n; ++i) FStack[FSize + i] = FStack[FSize - n + i];
            FSize += n;
            return true;
        }
        case Index: {
            if (!PopValue(a)) return false;
            const int n = static_cast<int>(std::clamp(a.Number, -1.0, 1e6));
            // 0 index duplicates the top value.
            if (n < 0 || n >= FSize) return false;
            return PushValue(FStack[FSize - 1 - n]);
        }
        case Roll: {
            if (!PopValue(b) || !PopValue(a)) return false;
            const int n = static_cast<int>(std::clamp(a.Number, -1.0, 1e6));
            if (n < 0 || n > FSize) return false;
            if (n == 0) return true;
            // The shift j is brought into 0..n-1, and the top j values rotate to the bottom of the
            // window. Example: a b c 3 1 roll gives c a b, and a shift of -1 becomes 2.
            int j = static_cast<int>(std::fmod(std::clamp(b.Number, -1e9, 1e9), n));
            if (j < 0) j += n;
            std::rotate(FStack + FSize - n, FStack + FSize - j, FStack + FSize);
            return true;
        }
        default: break;
    }
    // Two operands.
    if (!PopValue(b) || !PopValue(a)) return false;
    const double x = a.Number, y = b.Number;
    // Values are clamped before the integer conversion so that it stays within the int64 range.
    const auto ix = static_cast<std::int64_t>(std::clamp(x, -9e18, 9e18));
    const auto iy = static_cast<std::int64_t>(std::clamp(y, -9e18, 9e18));
    switch (in.Op) {
        case Add: return PushValue(Num(x + y));
        case Sub: return PushValue(Num(x - y));
        case Mul: return PushValue(Num(x * y));
        case Div: return PushValue(Num(y != 0 ? x / y : 0));
        // Truncates toward zero, so -7 2 idiv gives -3 and -7 2 mod gives -1. A zero divisor, and
        // the one overflowing pair, give 0.
        case Idiv: return PushValue(Num(iy != 0 && !(ix == INT64_MIN && iy == -1) ? static_cast<double>(ix / iy) : 0));
        case Mod: return PushValue(Num(iy != 0 && !(ix == INT64_MIN && iy == -1) ? static_cast<double>(ix % iy) : 0));
        case Exp: return PushValue(Num(std::pow(x, y)));
        case Atan: {
            // The result is in degrees within [0, 360): 1 0 atan gives 90, and -1 0 atan gives
            // 270.
            double deg = std::atan2(x, y) * 180 / std::numbers::pi;
            if (deg < 0) deg += 360;
            return PushValue(Num(deg));
        }
        // The kind of the first operand decides between logical and bitwise forms.
        case And: return PushValue(a.Boolean ? Bool(x != 0 && y != 0) : Num(static_cast<double>(ix & iy)));
        case Or: return PushValue(a.Boolean ? Bool(x != 0 || y != 0) : Num(static_cast<double>(ix | iy)));
        case Xor: return PushValue(a.Boolean ? Bool((x != 0) != (y != 0)) : Num(static_cast<double>(ix ^ iy)));
        case Bitshift: {
            // The shift count is clamped to 63 either way. A right shift acts on the unsigned
            // bits, so zeros come in from the top. Example: 1 3 bitshift gives 8.
            const int s = static_cast<int>(std::clamp<std::int64_t>(iy, -63, 63));
            const auto u = static_cast<std::uint64_t>(ix);
            return PushValue(Num(static_cast<double>(static_cast<std::int64_t>(s >= 0 ? u << s : u >> -s))));
        }
        case Eq: return PushValue(Bool(x == y));
        case Ne: return PushValue(Bool(x != y));
        case Ge: return PushValue(Bool(x >= y));
        case Gt: return PushValue(Bool(x > y));
        case Le: return PushValue(Bool(x <= y));
        case Lt: return PushValue(Bool(x < y));
        default: return false;
    }
}

bool TCalcMachine::Run(const std::vector<TCalcInstr>& code) {
    // Jumps only go forward, so a run takes at most code.size() steps.
    for (std::size_t pc = 0; pc < code.size();) {
        const TCalcInstr& in = code[pc];
        if (in.Op == TCalcOp::Jump) {
            pc = in.Target;
            continue;
        }
        if (in.Op == TCalcOp::JumpIfFalse) {
            TCalcValue cond;
            if (FSize == 0) return false;
            cond = FStack[--FSize];
            // Any non-zero Number counts as true, whether it is a boolean or a number.
            pc = cond.Number != 0 ? pc + 1 : in.Target;
            continue;
        }
        if (!Step(in)) return false;
        ++pc;
    }
    return true;
}

}  // namespace

std::shared_ptr<const TzpCalculatorProgram> CompileCalculator(std::string_view text) {
    auto program = std::make_shared<TzpCalculatorProgram>();
    TCalcCompiler compiler(text);
    if (!compiler.CompileProgram(*program)) return nullptr;
    return program;
}

bool RunCalculator(const TzpCalculatorProgram& program, std::span<const double> in, std::span<double> out) {
    TCalcMachine machine;
    bool ok = true;
    // Inputs are pushed in order, so the first input lies deepest.
    for (const double v : in) ok = ok && machine.PushValue(Num(v));
    // Values left below the outputs are ignored; leaving too few is a failure.
    ok = ok && machine.Run(program.Code) && machine.Size() >= static_cast<int>(out.size());
    const int first = machine.Size() - static_cast<int>(out.size());
    // The outputs are read from the top out.size() values, in order from deepest to topmost. On
    // failure every output is 0.
    for (std::size_t j = 0; j < out.size(); ++j) out[j] = ok ? machine.At(first + static_cast<int>(j)).Number : 0;
    return ok;
}

}  // namespace tolvane
