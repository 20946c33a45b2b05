// A font program registered from memory under names we chose. While the
// object lives, the font service resolves those names to the program; its
// destruction removes the registration. Obtained from TzpFontService::Register.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tolvane {

class TzpFontService;

class TzpFontRegistration {
public:
    // Only the font service can make the key, so only it makes registrations.
    class TzpKey {
        friend class TzpFontService;
        TzpKey() = default;
    };
    TzpFontRegistration(TzpKey, TzpFontService& service, std::uint64_t id, std::string name, std::string programFamily)
        : FService(service), FId(id), FName(std::move(name)), FProgramFamily(std::move(programFamily)) {}
    ~TzpFontRegistration();
    TzpFontRegistration(const TzpFontRegistration&) = delete;
    TzpFontRegistration& operator=(const TzpFontRegistration&) = delete;

    // The first name the program was registered under.
    const std::string& Name() const { return FName; }
    // The family named inside the program (empty when its name table is unusable).
    const std::string& ProgramFamily() const { return FProgramFamily; }

private:
    TzpFontService& FService;
    std::uint64_t FId;
    std::string FName;
    std::string FProgramFamily;
};

}  // namespace tolvane
