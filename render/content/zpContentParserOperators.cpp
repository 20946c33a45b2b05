// The operator table of the content interpreter: each operator's name and
// the operands it takes from the stack. The lookup of a token and the
// answers by operator are built from the table when compiling, so an
// operator is added in one place.
#include "render/content/zpContentParser.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace tolvane {

namespace {

using enum TzpContentOp;

struct TzpOperatorInfo {
    std::string_view Name;
    TzpContentOp Op = None;
    int Pops = 0;  // operands required before the handler runs
};

constexpr TzpOperatorInfo kOperators[] = {
    // colour and transparency
    {"g", g, 1}, {"G", G, 1}, {"rg", rg, 3}, {"RG", RG, 3}, {"k", k, 4}, {"K", K, 4}, {"cs", cs, 1},
    {"CS", CS, 1}, {"sc", sc, 0}, {"scn", scn, 0}, {"SC", SC, 0}, {"SCN", SCN, 0}, {"gs", gs, 1},
    // state and transform
    {"q", q, 0}, {"Q", Q, 0}, {"cm", cm, 6},
    // line style
    {"w", w, 1}, {"j", j, 1}, {"J", J, 1}, {"M", M, 1}, {"d", d, 1}, {"i", i, 1},
    // path construction
    {"m", m, 2}, {"l", l, 2}, {"c", c, 6}, {"v", v, 4}, {"y", y, 4}, {"re", re, 4}, {"h", h, 0},
    // painting and clipping
    {"S", S, 0}, {"s", s, 0}, {"f", f, 0}, {"F", F, 0}, {"f*", fStar, 0}, {"B", B, 0}, {"B*", BStar, 0},
    {"b", b, 0}, {"b*", bStar, 0}, {"n", n, 0}, {"W", W, 0}, {"W*", WStar, 0},
    // XObjects
    {"Do", Do, 1},
    // text
    {"BT", BT, 0}, {"ET", ET, 0}, {"Tf", Tf, 2}, {"Tc", Tc, 1}, {"Tw", Tw, 1}, {"TL", TL, 1}, {"Ts", Ts, 1},
    {"Tz", Tz, 1}, {"Tr", Tr, 1}, {"Td", Td, 2}, {"TD", TD, 2}, {"T*", TStar, 0}, {"Tm", Tm, 6}, {"Tj", Tj, 1},
    {"TJ", TJ, 1}, {"'", Quote, 1}, {"\"", DoubleQuote, 0},
    // operands dropped, inline images, marked content
    {"d0", d0, 2}, {"d1", d1, 6}, {"sh", sh, 1}, {"ID", ID, 0}, {"BX", BX, 0}, {"EX", EX, 0}, {"BMC", BMC, 0},
    {"BDC", BDC, 0}, {"EMC", EMC, 0}, {"DP", DP, 0}, {"MP", MP, 0}, {"EI", EI, 0},
};

constexpr std::size_t Index(TzpContentOp op) { return static_cast<std::size_t>(op); }

// Every operator of the enumeration once, None (0) excepted.
constexpr std::size_t kOperatorCount = std::size(kOperators) + 1;

// The table by operator, None first.
constexpr auto kByOperator = [] {
    std::array<TzpOperatorInfo, kOperatorCount> byOperator{};
    for (const TzpOperatorInfo& info : kOperators) byOperator[Index(info.Op)] = info;
    return byOperator;
}();

constexpr bool EachOperatorOnce() {
    for (std::size_t k = 1; k < kOperatorCount; ++k)
        if (Index(kByOperator[k].Op) != k) return false;
    return true;
}
static_assert(Index(EI) + 1 == kOperatorCount && EachOperatorOnce(), "the table names each operator once");

// The lookup: an open-addressed hash table of the names, filled from the
// table. Every token of the content passes through it, so a token longer
// than any name is turned away before it is hashed.
constexpr std::size_t kSlots = 256;
static_assert(kSlots > 2 * std::size(kOperators), "probe sequences stay short");

constexpr std::size_t kLongestName = [] {
    std::size_t longest = 0;
    for (const TzpOperatorInfo& info : kOperators) longest = info.Name.size() > longest ? info.Name.size() : longest;
    return longest;
}();

constexpr std::size_t Slot(std::string_view name) {
    std::size_t hash = name.size();
    for (const char byte : name) hash = hash * 31 + static_cast<unsigned char>(byte);
    return hash % kSlots;
}

constexpr auto kLookup = [] {
    std::array<TzpContentOp, kSlots> table{};
    for (const TzpOperatorInfo& info : kOperators) {
        std::size_t slot = Slot(info.Name);
        while (table[slot] != None) slot = (slot + 1) % kSlots;
        table[slot] = info.Op;
    }
    return table;
}();

}  // namespace

int ContentOperatorOperands(TzpContentOp op) { return kByOperator[Index(op)].Pops; }

std::string_view ContentOperatorName(TzpContentOp op) { return kByOperator[Index(op)].Name; }

TzpContentOp LookupContentOperator(std::string_view token) {
    if (token.empty() || token.size() > kLongestName) return None;
    for (std::size_t slot = Slot(token); kLookup[slot] != None; slot = (slot + 1) % kSlots) {
        if (kByOperator[Index(kLookup[slot])].Name == token) return kLookup[slot];
    }
    return None;
}

}  // namespace tolvane
