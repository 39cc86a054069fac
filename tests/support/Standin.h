#pragma once

#include "platform/DynamicLibrary.h"
#include "standin/StandinControl.h"

#include <filesystem>
#include <string>

namespace kalmo::test {

// The stand-in library that the binding loads (a second hold on the same RAPI.DLL), through its control
// calls.
class Standin {
public:
    Standin();

    void SetDeviceRoot(const std::filesystem::path& root);
    void SetConnectDelay(int milliseconds);
    bool SetFaults(const char* faults);
    // Counts and trace back to nothing.
    void ResetRecord();
    unsigned Calls(const char* entryPoint);
    // One line per call: the entry point and, where it takes one, its path.
    std::string Trace();
    int OpenFiles();
    int OpenBuffers();
    bool ConnectionOpen();

private:
    DynamicLibrary m_library;
    RapiStandinSetDeviceRootFn* m_setDeviceRoot;
    RapiStandinSetConnectDelayFn* m_setConnectDelay;
    RapiStandinSetFaultsFn* m_setFaults;
    RapiStandinResetRecordFn* m_resetRecord;
    RapiStandinCallCountFn* m_callCount;
    RapiStandinTraceFn* m_trace;
    RapiStandinOpenFilesFn* m_openFiles;
    RapiStandinOpenBuffersFn* m_openBuffers;
    RapiStandinConnectionOpenFn* m_connectionOpen;
};

// A fresh folder that holds the handheld's storage, removed with everything in it at the end.
class DeviceFolder {
public:
    DeviceFolder();
    ~DeviceFolder();
    DeviceFolder(const DeviceFolder&) = delete;
    DeviceFolder& operator=(const DeviceFolder&) = delete;

    // The storage itself ("PocketPC"), below a folder of its own so that tests can place things beside it.
    const std::filesystem::path& Root() const { return m_root; }
    const std::filesystem::path& Outside() const { return m_base; }

    // Relative paths are UTF-8, with "/" between the folders.
    void MakeFolder(const std::string& relative) const;
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::filesystem::path m_base;
    std::filesystem::path m_root;
};

// A text as the program's narrow texts hold it: UTF-8 on Linux, the ANSI code page on Windows (a character
// the code page lacks becomes its default character, as in the program).
std::string Narrow(std::u16string_view text);
// Whether the program's narrow texts are UTF-8 here.
bool NarrowIsUtf8();

// The folder that holds this test program.
std::filesystem::path ProgramFolder();

// How many descriptors (on Windows: handles) the process holds open.
int OpenHandles();

// Makes link a symbolic link to target (a folder: on Windows a junction where no symbolic link can be made).
// False when this system or its rights allow neither.
bool MakeLink(const std::filesystem::path& target, const std::filesystem::path& link, bool folder);

} // namespace kalmo::test
