#pragma once

#include "window/DeviceLink.h"

namespace kalmo {

class TPDAConnectThread;

// The handheld reached through the remote API, through its monitor (TPDAConnectThread): its itinerary folder
// "\SD CARD\ITN" or "\CF CARD\ITN", written one line per write and deleted with CeDeleteFile.
class HandheldLink final : public DeviceLink {
public:
    explicit HandheldLink(TPDAConnectThread& monitor) : m_monitor(monitor) {}

    bool Connected() const override;
    NavigatorFolder Folder() const override;
    TThreadStringList& Files() override;
    std::atomic<bool>& FilesChanged() override;
    bool Lists(std::string_view name) const override;
    std::uint64_t AttachedPasses() const override;
    std::string PathOf(const std::string& folder, const std::string& name) const override;
    bool Accepts(const std::string& folder, const std::string& name) const override;
    WriteResult Write(const std::string& folder, const std::string& name,
                      const std::vector<std::string>& pieces) override;
    bool Delete(const std::string& folder, const std::string& name) override;
    const Words& Called() const override;

private:
    TPDAConnectThread& m_monitor;
};

} // namespace kalmo
