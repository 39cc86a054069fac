#pragma once

#include "delivery/DeviceLink.h"

#include <memory>

namespace kalmo {

class TPDAConnectThread;

// The handheld reached through the remote API, through its monitor (TPDAConnectThread): its itinerary folder
// "\SD CARD\ITN" or "\CF CARD\ITN", written one line per write and deleted through the library, at once on
// the caller's thread: the library returns from every call.
class HandheldLink final : public DeviceLink {
public:
    // Told once when the 64-bit program finds RAPI.DLL only as a 32-bit library.
    static constexpr std::string_view Only32BitLibraryMessage =
        "RAPI.DLL ist auf diesem Rechner nur als 32-Bit-Bibliothek vorhanden, die das 64-Bit-Kalmo nicht "
        "laden "
        "kann. Für den Pocket PC bitte die 32-Bit-Ausgabe von Kalmo installieren (Kalmo-setup-x86.exe).";

    HandheldLink();
    ~HandheldLink() override;

    void Start() override;
    void Stop() override;
    News TakeNews() override;
    bool Connected() const override;
    DeviceFolder Folder() const override;
    std::vector<std::string> Files() override;
    bool TakeFilesChanged() override;
    void AskForFiles() override;
    std::uint64_t AttachedPasses() const override;
    std::string PathOf(const std::string& folder, const std::string& name) const override;
    bool Accepts(const std::string& folder, const std::string& name) const override;
    void BeginWrite(const std::string& folder, const std::string& name,
                    std::vector<std::string> pieces) override;
    std::optional<WriteResult> TakeWriteResult() override;
    DeleteResult Delete(const std::string& folder, const std::string& name) override;
    const Words& Called() const override;

    // The monitor, for tests that wait for what it finds.
    TPDAConnectThread& Monitor() { return *m_monitor; }

private:
    std::unique_ptr<TPDAConnectThread> m_monitor;
    std::optional<WriteResult> m_written;
    bool m_only32BitTold = false;
};

} // namespace kalmo
