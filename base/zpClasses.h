// The component base of the document and of every engine.
#pragma once

#include <string>

namespace tolvane {

class TzpComponent {
public:
    virtual ~TzpComponent() = default;

    std::string About = "Tolvane";
    std::string Version = "0.1.0";
};

}  // namespace tolvane
