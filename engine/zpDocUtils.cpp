#include "engine/zpDocUtils.h"

#include <algorithm>

#include "base/zpPDFUtils.h"

namespace tolvane {

namespace {

constexpr char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameAt(std::u16string_view text, std::size_t at, std::u16string_view pattern) {
    if (text.size() - at < pattern.size()) return false;
    for (std::size_t k = 0; k < pattern.size(); ++k)
        if (FoldAscii(text[at + k]) != FoldAscii(pattern[k])) return false;
    return true;
}

bool OnlyDigitsAndDashes(std::string_view entry) {
    return std::all_of(entry.begin(), entry.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

}  // namespace

bool SameTextIgnoreCase(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && SameAt(a, 0, b); }

TzpPageSelection::TzpPageSelection(std::string_view text) {
    FAll = text.empty();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(", \t", start), text.size());
        const std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty() || !OnlyDigitsAndDashes(entry)) continue;
        const std::size_t dash = entry.find('-');
        if (dash == std::string_view::npos) {
            const int page = StrToInt(entry);
            FRanges.push_back({page, page});
        } else {
            FRanges.push_back({StrToInt(entry.substr(0, dash)), StrToInt(entry.substr(dash + 1))});
        }
    }
}

bool TzpPageSelection::Selects(int page) const {
    return FAll || std::any_of(FRanges.begin(), FRanges.end(),
                               [page](const TRange& r) { return page >= r.First && page <= r.Last; });
}

std::u16string ReplaceIgnoreCase(std::u16string_view text, std::u16string_view pattern, std::u16string_view value) {
    if (pattern.empty()) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (SameAt(text, i, pattern)) {
            out += value;
            i += pattern.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::vector<std::u16string> FindVariables(std::u16string_view text) {
    std::vector<std::u16string> names;
    std::size_t from = 0;
    while (true) {
        std::size_t open = text.find(u"<%", from);
        if (open == std::u16string_view::npos) break;
        const std::size_t close = text.find(u"%>", open + 2);
        if (close == std::u16string_view::npos) break;
        // A later "<%" before the close starts the variable instead.
        const std::size_t inner = text.rfind(u"<%", close - 1);
        if (inner != std::u16string_view::npos && inner > open && inner + 2 <= close) open = inner;
        const std::u16string_view name = text.substr(open + 2, close - open - 2);
        if (!name.empty() && std::none_of(names.begin(), names.end(),
                                          [&](const std::u16string& n) { return SameTextIgnoreCase(n, name); }))
            names.emplace_back(name);
        from = name.empty() ? open + 2 : close + 2;
    }
    return names;
}

}  // namespace tolvane
