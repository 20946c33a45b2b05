// The operator table of the content interpreter: names, operands each one
// takes from the stack, and the lookup of a token.
#include "render/content/zpContentParser.h"

#include <iterator>

namespace tolvane {

namespace {

struct TzpOperatorInfo {
    const char* Name;
    int Pops;  // operands required before the handler runs
};

// Indexed by TzpContentOp.
constexpr TzpOperatorInfo kOperators[] = {
    {"", 0},
    {"g", 1}, {"G", 1}, {"rg", 3}, {"RG", 3}, {"k", 4}, {"K", 4}, {"cs", 1}, {"CS", 1},
    {"sc", 0}, {"scn", 0}, {"SC", 0}, {"SCN", 0}, {"gs", 1},
    {"q", 0}, {"Q", 0}, {"cm", 6},
    {"w", 1}, {"j", 1}, {"J", 1}, {"M", 1}, {"d", 1}, {"i", 1},
    {"m", 2}, {"l", 2}, {"c", 6}, {"v", 4}, {"y", 4}, {"re", 4}, {"h", 0},
    {"S", 0}, {"s", 0}, {"f", 0}, {"F", 0}, {"f*", 0}, {"B", 0}, {"B*", 0}, {"b", 0}, {"b*", 0}, {"n", 0},
    {"W", 0}, {"W*", 0},
    {"Do", 1},
    {"BT", 0}, {"ET", 0}, {"Tf", 2}, {"Tc", 1}, {"Tw", 1}, {"TL", 1}, {"Ts", 1}, {"Tz", 1}, {"Tr", 1},
    {"Td", 2}, {"TD", 2}, {"T*", 0}, {"Tm", 6}, {"Tj", 1}, {"TJ", 1}, {"'", 1},
    {"d0", 2}, {"d1", 6}, {"sh", 1}, {"ID", 0}, {"BX", 0}, {"EX", 0}, {"BMC", 0}, {"BDC", 0}, {"EMC", 0},
    {"DP", 0}, {"MP", 0}, {"EI", 0},
};
static_assert(std::size(kOperators) == static_cast<std::size_t>(TzpContentOp::EI) + 1);

const TzpOperatorInfo& Info(TzpContentOp op) { return kOperators[static_cast<std::size_t>(op)]; }

constexpr unsigned Pair(char a, char b) {
    return (static_cast<unsigned>(static_cast<unsigned char>(a)) << 8) | static_cast<unsigned char>(b);
}

}  // namespace

int ContentOperatorOperands(TzpContentOp op) { return Info(op).Pops; }

std::string_view ContentOperatorName(TzpContentOp op) { return Info(op).Name; }

TzpContentOp LookupContentOperator(std::string_view t) {
    using enum TzpContentOp;
    switch (t.size()) {
        case 1:
            switch (t[0]) {
                case 'g': return g;
                case 'G': return G;
                case 'k': return k;
                case 'K': return K;
                case 'q': return q;
                case 'Q': return Q;
                case 'w': return w;
                case 'j': return j;
                case 'J': return J;
                case 'M': return M;
                case 'd': return d;
                case 'i': return i;
                case 'm': return m;
                case 'l': return l;
                case 'c': return c;
                case 'v': return v;
                case 'y': return y;
                case 'h': return h;
                case 'S': return S;
                case 's': return s;
                case 'f': return f;
                case 'F': return F;
                case 'B': return B;
                case 'b': return b;
                case 'n': return n;
                case 'W': return W;
                case '\'': return Quote;
                default: return None;
            }
        case 2:
            switch (Pair(t[0], t[1])) {
                case Pair('r', 'g'): return rg;
                case Pair('R', 'G'): return RG;
                case Pair('c', 's'): return cs;
                case Pair('C', 'S'): return CS;
                case Pair('s', 'c'): return sc;
                case Pair('S', 'C'): return SC;
                case Pair('g', 's'): return gs;
                case Pair('c', 'm'): return cm;
                case Pair('r', 'e'): return re;
                case Pair('f', '*'): return fStar;
                case Pair('B', '*'): return BStar;
                case Pair('b', '*'): return bStar;
                case Pair('W', '*'): return WStar;
                case Pair('D', 'o'): return Do;
                case Pair('B', 'T'): return BT;
                case Pair('E', 'T'): return ET;
                case Pair('T', 'f'): return Tf;
                case Pair('T', 'c'): return Tc;
                case Pair('T', 'w'): return Tw;
                case Pair('T', 'L'): return TL;
                case Pair('T', 's'): return Ts;
                case Pair('T', 'z'): return Tz;
                case Pair('T', 'r'): return Tr;
                case Pair('T', 'd'): return Td;
                case Pair('T', 'D'): return TD;
                case Pair('T', '*'): return TStar;
                case Pair('T', 'm'): return Tm;
                case Pair('T', 'j'): return Tj;
                case Pair('T', 'J'): return TJ;
                case Pair('d', '0'): return d0;
                case Pair('d', '1'): return d1;
                case Pair('s', 'h'): return sh;
                case Pair('I', 'D'): return ID;
                case Pair('B', 'X'): return BX;
                case Pair('E', 'X'): return EX;
                case Pair('D', 'P'): return DP;
                case Pair('M', 'P'): return MP;
                case Pair('E', 'I'): return EI;
                default: return None;
            }
        case 3:
            if (t == "scn") return scn;
            if (t == "SCN") return SCN;
            if (t == "BMC") return BMC;
            if (t == "BDC") return BDC;
            if (t == "EMC") return EMC;
            return None;
        default: return None;
    }
}

}  // namespace tolvane
