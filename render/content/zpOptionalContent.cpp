// Optional content: the default configuration and the visibility of groups
// and membership dictionaries.
#include "render/content/zpOptionalContent.h"

#include <string_view>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"

namespace tolvane {

namespace {

namespace pv = pdfvalues;

// The groups an entry names: one dictionary, or the dictionaries of an array.
template <typename Visit>
void ForEachGroup(const TzpPDFObjectStore& store, const TzpPDFObject* entry, Visit&& visit) {
    const TzpPDFObject* value = pv::Resolve(&store, entry);
    if (const auto* group = Cast<TzpPDFDictObject>(value)) {
        visit(group);
    } else if (const auto* array = Cast<TzpPDFArrayObject>(value)) {
        for (int i = 0; i < array->Count(); ++i)
            if (const auto* item = pv::DictOf(&store, array->Item(i))) visit(item);
    }
}

}  // namespace

TzpOptionalContent::TzpOptionalContent(const TzpPDFObjectStore& store, const TzpPDFObject* properties, TzpWarn warn)
    : FStore(store), FWarn(std::move(warn)) {
    // When properties is missing or is not a dictionary, FOff stays empty, so GroupOn answers true
    // for every group.
    const TzpPDFDictObject* dict = pv::DictOf(&store, properties);
    if (!dict) return;
    // FKnown is filled before /D is read because an OFF base state copies the whole of it into
    // FOff.
    ForEachGroup(store, dict->Lookup("/OCGs"), [this](const TzpPDFDictObject* group) { FKnown.insert(group); });
    const TzpPDFDictObject* config = pv::DictOf(&store, dict->Lookup("/D"));
    if (!config) return;
    // Any base state other than the name /OFF, including a missing /BaseState, leaves every known
    // group on.
    FBaseOn = pv::NameOf(&store, config->Lookup("/BaseState")) != "/OFF";
    if (!FBaseOn) FOff = FKnown;
    // /ON is applied before /OFF, so a group listed in both arrays ends up off.
    ForEachGroup(store, config->Lookup("/ON"), [this](const TzpPDFDictObject* group) { FOff.erase(group); });
    // Only groups found in /OCGs can be turned off here, so an /OFF entry naming some other
    // dictionary leaves that dictionary on.
    ForEachGroup(store, config->Lookup("/OFF"), [this](const TzpPDFDictObject* group) {
        if (FKnown.contains(group)) FOff.insert(group);
    });
}

// Depends only on FOff, which is fixed once the constructor returns, so each group keeps one
// answer for the life of the object.
bool TzpOptionalContent::GroupOn(const TzpPDFDictObject* group) const { return !FOff.contains(group); }

bool TzpOptionalContent::Visible(const TzpPDFObject* oc) {
    const TzpPDFDictObject* dict = pv::DictOf(&FStore, oc);
    if (!dict) return true;
    // Answers are keyed by the resolved dictionary, so two references to one membership dictionary
    // share a single evaluation.
    if (const auto it = FAnswers.find(dict); it != FAnswers.end()) return it->second;
    // Only /Type /OCMD selects the membership rules; any other dictionary, typed or not, is looked
    // up as a group.
    const bool shown = pv::NameOf(&FStore, dict->Lookup("/Type")) == "/OCMD" ? MembershipVisible(*dict) : GroupOn(dict);
    FAnswers.emplace(dict, shown);
    return shown;
}

bool TzpOptionalContent::MembershipVisible(const TzpPDFDictObject& membership) {
    // When /VE is present, /P and /OCGs are never read.
    if (const TzpPDFObject* expression = membership.Lookup("/VE")) {
        // A single counter serves the whole recursive evaluation, so the size limit bounds the
        // entire expression rather than one branch.
        int nodes = 0;
        try {
            return Expression(expression, 0, nodes);
        } catch (const ELimitExceeded& e) {
            // Too deep (a cycle) or too large: the content stays visible.
            if (FWarn) FWarn(std::string("Optional content visibility expression ignored: ") + e.what());
            return true;
        }
    }
    // A /P other than /AllOn, /AnyOff or /AllOff falls through to the AnyOn test at the end.
    const std::string_view policy = pv::NameOf(&FStore, membership.Lookup("/P"));
    int on = 0, off = 0;
    ForEachGroup(FStore, membership.Lookup("/OCGs"), [&](const TzpPDFDictObject* group) {
        // A group listed twice is counted twice; the policies below only ask whether each count is
        // zero.
        ++(GroupOn(group) ? on : off);
    });
    if (on + off == 0) return true;
    // Example: two groups, one on and one off, give AllOn false, AnyOff true, AllOff false and
    // AnyOn true.
    if (policy == "/AllOn") return off == 0;
    if (policy == "/AnyOff") return off > 0;
    if (policy == "/AllOff") return on == 0;
    return on > 0;  // AnyOn
}

bool TzpOptionalContent::Expression(const TzpPDFObject* operand, int depth, int& nodes) {
    // Only nested arrays raise depth, so a chain of references that loops back through arrays is
    // cut off here, and MembershipVisible catches the throw.
    if (depth > kMaxVisibilityDepth) throw ELimitExceeded(LimitMessage("visibility expression depth", kMaxVisibilityDepth));
    if (++nodes > kMaxVisibilityNodes) throw ELimitExceeded(LimitMessage("visibility expression size", kMaxVisibilityNodes));
    const TzpPDFObject* value = pv::Resolve(&FStore, operand);
    // A group operand is answered from the configuration directly.
    if (const auto* group = Cast<TzpPDFDictObject>(value)) return GroupOn(group);
    const auto* array = Cast<TzpPDFArrayObject>(value);
    // An operand that is neither a group nor a non-empty array counts as true, so a malformed part
    // never hides content.
    if (!array || array->Count() == 0) return true;
    const std::string_view op = pv::NameOf(&FStore, array->Item(0));
    // Only the first operand of /Not is read. [/Not G] with G off gives true, and a bare [/Not] is
    // also true.
    if (op == "/Not") return array->Count() < 2 || !Expression(array->Item(1), depth + 1, nodes);
    // /And and /Or share one loop: all is the value that lets evaluation continue, and the first
    // operand that differs decides the result. [/Or A B] with A on returns true without evaluating
    // B; an empty /And is true and an empty /Or is false.
    const bool all = op == "/And";
    // An unknown operator makes the whole sub-expression true.
    if (!all && op != "/Or") return true;
    for (int i = 1; i < array->Count(); ++i) {
        if (Expression(array->Item(i), depth + 1, nodes) != all) return !all;
    }
    return all;
}

}  // namespace tolvane
