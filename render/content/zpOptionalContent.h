// Optional content: which layers (optional content groups) a page shows, by
// the default configuration of the catalog's /OCProperties, and whether a
// piece of content that names a group or a membership dictionary (in a
// BDC /OC, an XObject's or an annotation's /OC) is shown.
//
// The default configuration /D starts every group of /OCProperties /OCGs
// in its /BaseState (ON, or OFF; Unchanged counts as ON), then turns on
// the groups of its /ON array and off those of its /OFF array. A group the
// document does not list is shown. A membership dictionary (/Type /OCMD)
// is shown by its visibility expression /VE when it has one, else by its
// policy /P (AnyOn when absent: AllOn, AnyOn, AnyOff, AllOff) over its
// /OCGs (one group or an array; shown when it names none).
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tolvane {

class TzpPDFArrayObject;
class TzpPDFDictObject;
class TzpPDFObject;
class TzpPDFObjectStore;

class TzpOptionalContent {
public:
    using TzpWarn = std::function<void(const std::string&)>;

    // The configuration of `properties` (the catalog's /OCProperties, or
    // none: everything is shown). Problems of a visibility expression go to
    // `warn` (none: dropped).
    TzpOptionalContent(const TzpPDFObjectStore& store, const TzpPDFObject* properties, TzpWarn warn = {});

    // Whether content marked with `oc` (a group or membership dictionary,
    // or a reference to one) is shown; anything else is shown. An answer is
    // kept for the dictionary.
    bool Visible(const TzpPDFObject* oc);

    // Whether the group is on in the configuration.
    bool GroupOn(const TzpPDFDictObject* group) const;

private:
    bool MembershipVisible(const TzpPDFDictObject& membership);
    // A visibility expression or one of its operands; `nodes` counts what
    // was evaluated against kMaxVisibilityNodes.
    bool Expression(const TzpPDFObject* operand, int depth, int& nodes);

    const TzpPDFObjectStore& FStore;
    TzpWarn FWarn;
    bool FBaseOn = true;
    std::unordered_set<const TzpPDFDictObject*> FKnown;  // groups of /OCGs
    std::unordered_set<const TzpPDFDictObject*> FOff;    // groups that are off
    std::unordered_map<const TzpPDFDictObject*, bool> FAnswers;
};

}  // namespace tolvane
