/*
 * Emulates the handheld behind the exported remote API entry points. Each entry point takes
 * m_mutex and calls Record first, which counts the call, appends it to the trace and takes up a
 * changed fault list. It then consults m_faults and, if still allowed, works on a DeviceStorage
 * built from the current device root. RapiInitEx arms or cancels m_event, and sets m_detached,
 * which makes every storage call fail until RapiUninit clears it. Open files are kept by handle in
 * m_files, and find arrays in m_buffers, so the control calls can count what a test left open.
 */
#include "standin/Handheld.h"

#include "platform/Utf8.h"
#include "standin/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kalmo::standin {
namespace {

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FAF_ATTRIBUTES = 0x01;
constexpr int DefaultConnectDelayMs = 20;
constexpr int MaxConnectDelayMs = 600000;
constexpr std::size_t MaxTraceBytes = 1 << 20;

// An unset and an empty variable are treated alike, so RAPI_DEVICE_ROOT="" falls back to the
// default just as an absent one does.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Used only for trace and debug lines: at most the first 300 UTF-16 units are converted, and text
// that fails strict conversion shows as a marker instead of being dropped.
std::string Narrow(const WCHAR* path) {
    if (path == nullptr) {
        return "(null)";
    }
    std::u16string_view text(path);
    std::string narrow;
    return utf8::FromUtf16Strict(text.substr(0, 300), narrow) ? narrow : "(not UTF-16)";
}

// The creation dispositions the handheld knows: create new, create always, open existing, open always,
// truncate existing.
bool IsDisposition(DWORD disposition) {
    // Anything outside 1..5, 0 included, makes CeCreateFile fail before the storage is touched and
    // before the create fault is counted.
    return disposition >= 1 && disposition <= 5;
}

} // namespace

Handheld& Handheld::Instance() {
    // Never destroyed: a thread still inside the library at exit must not meet a destroyed handheld.
    static Handheld* const instance = new Handheld();
    return *instance;
}

Handheld::Handheld()
    : m_debug(Environment("RAPI_DEBUG") != nullptr && std::strcmp(Environment("RAPI_DEBUG"), "0") != 0) {}

std::string Handheld::DeviceRoot() const {
    // Re-read on every call, so a test may switch roots between calls; the default is a relative
    // folder, resolved against the process's current directory.
    if (m_rootSet) {
        return *m_rootSet;
    }
    const char* root = Environment("RAPI_DEVICE_ROOT");
    return root != nullptr ? root : "PocketPC";
}

std::chrono::milliseconds Handheld::ConnectDelay() const {
    int delay = DefaultConnectDelayMs;
    if (m_delaySet) {
        delay = *m_delaySet;
    } else if (const char* text = Environment("RAPI_CONNECT_DELAY_MS")) {
        const char* end = text + std::strlen(text);
        int value = 0;
        // The whole text must be a non-negative decimal: "250" gives 250 ms, while "250ms", "-5"
        // or an out-of-range number leave the default of 20.
        const auto [last, error] = std::from_chars(text, end, value);
        if (error == std::errc() && last == end && value >= 0) {
            delay = value;
        }
    }
    // A set value is also clamped: 900000 becomes 600000, so a connection is never announced later
    // than ten minutes after the request.
    return std::chrono::milliseconds(std::clamp(delay, 0, MaxConnectDelayMs));
}

void Handheld::RefreshFaults(bool restart) {
    std::string text;
    if (m_faultsSet) {
        text = *m_faultsSet;
    } else if (const char* faults = Environment("RAPI_FAULTS")) {
        text = faults;
    }
    // Unchanged text keeps the current plan, so the "*K" counts already spent survive from call to
    // call; only new text or restart starts them over.
    if (text == m_faultText && !restart) {
        return;
    }
    // A new text starts its counts afresh.
    m_faultText = text;
    // Invalid text gives an empty plan, so no fault fires; m_faultText still takes the text, so
    // the debug message appears once per distinct text, not once per call.
    auto plan = FaultPlan::Parse(text);
    if (!plan && m_debug) {
        std::fprintf(stderr, "RAPI.DLL: RAPI_FAULTS \"%s\" is not valid; no faults\n", text.c_str());
    }
    m_faults = plan.value_or(FaultPlan());
}

void Handheld::Record(std::string_view entryPoint, const WCHAR* path) {
    // Every entry point records itself before anything else, inside its lock, so an edited
    // RAPI_FAULTS takes effect from the very call that notices it.
    RefreshFaults();
    // The map's std::less<> lets a string_view be looked up without building a string; the key is
    // created only on an entry point's first call.
    auto count = m_counts.find(entryPoint);
    if (count == m_counts.end()) {
        count = m_counts.emplace(std::string(entryPoint), 0).first;
    }
    ++count->second;
    std::string line(entryPoint);
    if (path != nullptr) {
        line += ' ';
        line += Narrow(path);
    }
    // A line that would bring the trace to the 1 MiB cap is dropped whole; a later, shorter line
    // may still fit.
    if (m_trace.size() + line.size() < MaxTraceBytes) {
        m_trace += line;
        m_trace += '\n';
    }
    if (m_debug) {
        std::fprintf(stderr, "RAPI.DLL: %s\n", line.c_str());
    }
}

void Handheld::Report(std::string_view entryPoint, long long result) const {
    if (m_debug) {
        std::fprintf(stderr, "RAPI.DLL: %.*s -> %lld\n", static_cast<int>(entryPoint.size()),
                     entryPoint.data(), result);
    }
}

void Handheld::ReportHresult(std::string_view entryPoint, HRESULT result) const {
    if (m_debug) {
        std::fprintf(stderr, "RAPI.DLL: %.*s -> 0x%08X\n", static_cast<int>(entryPoint.size()),
                     entryPoint.data(), static_cast<unsigned>(result));
    }
}

HRESULT Handheld::RapiInitEx(RAPIINIT* init) {
    const std::lock_guard lock(m_mutex);
    Record("CeRapiInitEx");
    // cbSize must equal this build's RAPIINIT size; a null or mismatched record fails without
    // touching the connection or any fault count.
    if (init == nullptr || init->cbSize != sizeof(RAPIINIT)) {
        return E_INVALIDARG;
    }
    // The refuse fault is counted first; when it fires, the event is not checked and nothing below
    // runs, so the other faults keep their counts.
    if (m_faults.Fire(Fault::Refuse) || !m_event.IsValid()) {
        ReportHresult("CeRapiInitEx", E_FAIL);
        return E_FAIL;
    }
    // The outcome is written now, on the caller's thread, and only announced later by the event: the caller
    // reads the record after its wait, and nothing else ever writes it.
#ifdef _WIN32
    init->heRapiInit = m_event.Handle();
#else
    init->heRapiInit = static_cast<DWORD>(m_event.Handle());
#endif
    // Each of these faults is asked once per accepted request, so "*K" counts connection attempts;
    // for example, "detach*1" detaches only the first connection.
    init->hrRapiInit = m_faults.Fire(Fault::ConnectFail) ? E_FAIL : S_OK;
    m_detached = m_faults.Fire(Fault::Detach);
    // A hang cancels the event, so the caller's wait is never answered; otherwise the event is
    // armed with the current delay and root.
    if (m_faults.Fire(Fault::Hang)) {
        m_event.Cancel();
    } else {
        m_event.Arm(ConnectDelay(), DeviceRoot());
    }
    // Set even when the outcome is a connect failure or a hang, so RapiStandinConnectionOpen
    // reports the request until CeRapiUninit ends it.
    m_requested = true;
    ReportHresult("CeRapiInitEx", S_OK);
    return S_OK;
}

HRESULT Handheld::RapiUninit() {
    const std::lock_guard lock(m_mutex);
    Record("CeRapiUninit");
    // The event is cancelled whether or not a request is open; a second uninit in a row returns
    // E_UNEXPECTED, since the first already cleared m_requested.
    m_event.Cancel();
    const bool wasRequested = m_requested;
    m_requested = false;
    m_detached = false;
    return wasRequested ? S_OK : E_UNEXPECTED;
}

BOOL Handheld::FindAllFiles(const WCHAR* pattern, DWORD flags, DWORD* foundCount,
                            CE_FIND_DATA** findDataArray) {
    const std::lock_guard lock(m_mutex);
    Record("CeFindAllFiles", pattern);
    // Checked in this order, so the find fault is counted only for a call with both out-pointers
    // that reaches an attached handheld.
    if (foundCount == nullptr || findDataArray == nullptr || m_detached || m_faults.Fire(Fault::Find)) {
        Report("CeFindAllFiles", 0);
        return 0;
    }
    // A storage failure (a bad pattern, a missing folder, or a plain name that is not there) fails
    // the call like a fault, with the out-pointers untouched.
    const auto found = DeviceStorage(DeviceRoot()).Find(pattern);
    if (!found) {
        Report("CeFindAllFiles", 0);
        return 0;
    }
    // Never a null array, also for an empty folder: a successful search always hands out something to
    // release.
    auto* records = static_cast<CE_FIND_DATA*>(
        std::calloc(std::max<std::size_t>(found->size(), 1), sizeof(CE_FIND_DATA)));
    if (records == nullptr) {
        return 0;
    }
    for (std::size_t i = 0; i < found->size(); ++i) {
        const FoundEntry& entry = (*found)[i];
        // As the library does: the attributes only when asked for.
        if ((flags & FAF_ATTRIBUTES) != 0) {
            records[i].dwFileAttributes = entry.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        }
        // No terminator is copied: calloc zeroed each record, so the unit after the name stays
        // zero, and attributes not asked for stay 0.
        std::copy(entry.name.begin(), entry.name.end(), records[i].cFileName);
    }
    // Registered, so that RapiFreeBuffer accepts exactly this pointer and RapiStandinOpenBuffers
    // counts it until it is freed.
    m_buffers.insert(records);
    *foundCount = static_cast<DWORD>(found->size());
    *findDataArray = records;
    Report("CeFindAllFiles", static_cast<long long>(found->size()));
    return 1;
}

HRESULT Handheld::FreeBuffer(void* buffer) {
    const std::lock_guard lock(m_mutex);
    Record("RapiFreeBuffer");
    // Only arrays this library handed out, each once.
    if (m_buffers.erase(buffer) == 0) {
        return E_INVALIDARG;
    }
    std::free(buffer);
    return S_OK;
}

HANDLE Handheld::CreateFile(const WCHAR* fileName, DWORD desiredAccess, DWORD creationDisposition) {
    const std::lock_guard lock(m_mutex);
    Record("CeCreateFile", fileName);
    // The create fault is counted only for a known disposition on an attached handheld.
    if (!IsDisposition(creationDisposition) || m_detached || m_faults.Fire(Fault::Create)) {
        Report("CeCreateFile", -1);
        return INVALID_HANDLE_VALUE;
    }
    HostFile file = DeviceStorage(DeviceRoot()).Open(fileName, desiredAccess, creationDisposition);
    if (!file.IsOpen()) {
        Report("CeCreateFile", -1);
        return INVALID_HANDLE_VALUE;
    }
    // Handles count up from 0x100 and are never reused, so a closed handle stays unknown to later
    // calls instead of reaching a newer file.
    const HANDLE handle = m_nextHandle++;
    m_files.emplace(handle, OpenFile{std::move(file), 0});
    Report("CeCreateFile", handle);
    return handle;
}

BOOL Handheld::WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten) {
    const std::lock_guard lock(m_mutex);
    Record("CeWriteFile");
    // Zeroed first, so every failing path below reports 0 bytes written.
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    const auto open = m_files.find(file);
    // A null buffer is accepted only with a length of 0; such a write still takes a write number
    // below.
    if (open == m_files.end() || (buffer == nullptr && bytesToWrite > 0) || m_detached) {
        Report("CeWriteFile", 0);
        return 0;
    }
    // The number grows on every write to this handle, failed ones included. With "write=2", the
    // first write succeeds, the second fails and the third succeeds; Fire runs only on the N-th
    // write, so "*K" counts files, not writes.
    const unsigned number = ++open->second.writes;
    if ((number == m_faults.WriteNumber() && m_faults.Fire(Fault::Write)) ||
        !open->second.file.Write(static_cast<const char*>(buffer), bytesToWrite)) {
        Report("CeWriteFile", 0);
        return 0;
    }
    if (bytesWritten != nullptr) {
        *bytesWritten = bytesToWrite;
    }
    return 1;
}

BOOL Handheld::CloseHandle(HANDLE object) {
    const std::lock_guard lock(m_mutex);
    Record("CeCloseHandle");
    const auto open = m_files.find(object);
    // An unknown handle, or one already closed, returns 0 and leaves the other open files alone.
    if (open == m_files.end()) {
        return 0;
    }
    m_files.erase(open); // closes the file
    return 1;
}

BOOL Handheld::DeleteFile(const WCHAR* fileName) {
    const std::lock_guard lock(m_mutex);
    Record("CeDeleteFile", fileName);
    // Short-circuit order: the delete fault is counted only while attached, and the storage is
    // touched only when the fault does not fire.
    const bool deleted =
        !m_detached && !m_faults.Fire(Fault::Delete) && DeviceStorage(DeviceRoot()).Delete(fileName);
    Report("CeDeleteFile", deleted ? 1 : 0);
    return deleted ? 1 : 0;
}

void Handheld::SetDeviceRoot(const char* path) {
    const std::lock_guard lock(m_mutex);
    // A null path clears the override, so the next call reads RAPI_DEVICE_ROOT again.
    m_rootSet = path != nullptr ? std::optional<std::string>(path) : std::nullopt;
}

void Handheld::SetConnectDelay(int milliseconds) {
    const std::lock_guard lock(m_mutex);
    // Any negative value clears the override rather than storing it, so ConnectDelay never sees a
    // stored negative delay.
    m_delaySet = milliseconds >= 0 ? std::optional<int>(milliseconds) : std::nullopt;
}

bool Handheld::SetFaults(const char* faults) {
    const std::lock_guard lock(m_mutex);
    m_faultsSet = faults != nullptr ? std::optional<std::string>(faults) : std::nullopt;
    // Taken up afresh, counts and all, even when the text is the same as before.
    RefreshFaults(true);
    // The text is parsed again only for the result; an invalid text is still kept as the override,
    // so the environment is ignored and no fault fires.
    return faults == nullptr || FaultPlan::Parse(faults).has_value();
}

void Handheld::ResetRecord() {
    const std::lock_guard lock(m_mutex);
    // Only the record is cleared: the fault counts, open files, find arrays and connection state
    // are untouched.
    m_counts.clear();
    m_trace.clear();
}

unsigned Handheld::CallCount(std::string_view entryPoint) {
    const std::lock_guard lock(m_mutex);
    const auto count = m_counts.find(entryPoint);
    // A name never called, or never spelt exactly as recorded, gives 0.
    return count != m_counts.end() ? count->second : 0;
}

std::string Handheld::Trace() {
    const std::lock_guard lock(m_mutex);
    return m_trace;
}

int Handheld::OpenFiles() {
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_files.size());
}

int Handheld::OpenBuffers() {
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_buffers.size());
}

bool Handheld::ConnectionOpen() {
    const std::lock_guard lock(m_mutex);
    return m_requested;
}

} // namespace kalmo::standin
